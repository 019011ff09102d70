// The registry functions over the store. Each call is one session: it sees the file
// as it is now and, if it changes anything, writes the whole file before it returns.
#include "platform/registry.h"

#include "case_fold.h"
#include "platform/out_of_memory.h"
#include "platform/utf8.h"
#include "registry_store.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

using namespace knobset::registry;

namespace {

constexpr std::size_t max_key_name_length = 255;
constexpr std::size_t max_value_name_length = 16383;

LSTATUS status_of(DWORD error) {
    return static_cast<LSTATUS>(error);
}

// No exception leaves a registry function: running out of memory is answered with the
// code the system's own functions answer when their heap runs dry.
template <class Body>
LSTATUS guarded(Body&& body) {
    return knobset::platform::IfOutOfMemory(
        std::forward<Body>(body), []() noexcept { return status_of(ERROR_NOT_ENOUGH_MEMORY); });
}

std::u16string_view view(LPCWSTR text) {
    return text == nullptr ? std::u16string_view() : std::u16string_view(text);
}

// "A\B\C" relative to a key; a leading backslash is refused, as Windows does.
LSTATUS append_subkey_path(LPCWSTR subKey, KeyPath& path) {
    std::u16string_view rest = view(subKey);
    if (rest.starts_with(u'\\')) {
        return status_of(ERROR_BAD_PATHNAME);
    }
    while (!rest.empty()) {
        const auto part = rest.substr(0, rest.find(u'\\'));
        rest.remove_prefix(std::min(rest.size(), part.size() + 1));
        if (part.empty()) {
            continue;
        }
        if (part.size() > max_key_name_length || !is_storable_name(part)) {
            return status_of(ERROR_INVALID_PARAMETER);
        }
        path.emplace_back(part);
    }
    return status_of(ERROR_SUCCESS);
}

bool has_access(const OpenKey& key, REGSAM wanted) {
    return (key.access & wanted) == wanted;
}

// The key a handle names, once the session could reach the store.
LSTATUS open_target(Session& session, HKEY key, OpenKey& target) {
    if (session.status() != ERROR_SUCCESS) {
        return session.status();
    }
    return session.resolve(key, target);
}

// The same, when the handle must have been opened with the access a call needs.
LSTATUS open_target(Session& session, HKEY key, REGSAM wanted, OpenKey& target) {
    if (const LSTATUS status = open_target(session, key, target); status != ERROR_SUCCESS) {
        return status;
    }
    return status_of(has_access(target, wanted) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED);
}

// The key a handle names with a subkey path appended (not looked up yet).
LSTATUS open_target(Session& session, HKEY key, LPCWSTR subKey, OpenKey& target) {
    if (const LSTATUS status = open_target(session, key, target); status != ERROR_SUCCESS) {
        return status;
    }
    return append_subkey_path(subKey, target.path);
}

// For calls that check the handle's access themselves, or need none.
constexpr REGSAM any_access = 0;

// What every call on a key starts with: a session of the kind and the key the handle
// names, as open_target finds it with how (an access wanted or a subkey path); body
// runs on both once they are there.
template <class How, class Body>
auto on_target(Session::Kind kind, HKEY key, How how, Body&& body) {
    Session session(Store::instance(), kind);
    OpenKey target;
    if (const LSTATUS status = open_target(session, key, how, target); status != ERROR_SUCCESS) {
        return decltype(body(session, target))(status);
    }
    return std::forward<Body>(body)(session, target);
}

template <class How, class Body>
auto reading(HKEY key, How how, Body&& body) {
    return on_target(Session::Kind::read, key, how, std::forward<Body>(body));
}

template <class How, class Body>
auto writing(HKEY key, How how, Body&& body) {
    return on_target(Session::Kind::write, key, how, std::forward<Body>(body));
}

// Copies data to a caller's buffer as the query functions do: sizes in bytes, the
// needed size with ERROR_MORE_DATA when the buffer is too small.
LSTATUS give_data(const std::vector<BYTE>& data, LPBYTE buffer, LPDWORD size) {
    if (size == nullptr) {
        return status_of(buffer == nullptr ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER);
    }
    const auto needed = static_cast<DWORD>(data.size());
    if (buffer != nullptr && *size < needed) {
        *size = needed;
        return status_of(ERROR_MORE_DATA);
    }
    if (buffer != nullptr) {
        std::memcpy(buffer, data.data(), data.size());
    }
    *size = needed;
    return status_of(ERROR_SUCCESS);
}

// Copies a name with its NUL; lengths in characters without the NUL.
LSTATUS give_name(std::u16string_view name, LPWSTR buffer, LPDWORD length) {
    if (*length <= name.size()) {
        return status_of(ERROR_MORE_DATA);
    }
    std::copy(name.begin(), name.end(), buffer);
    buffer[name.size()] = u'\0';
    *length = static_cast<DWORD>(name.size());
    return status_of(ERROR_SUCCESS);
}

void give_empty_class(LPWSTR keyClass, LPDWORD classLength) {
    if (classLength != nullptr) {
        if (keyClass != nullptr && *classLength > 0) {
            keyClass[0] = u'\0';
        }
        *classLength = 0;
    }
}

void give_no_time(PFILETIME time) {
    if (time != nullptr) {
        *time = FILETIME{0, 0};
    }
}

std::vector<BYTE> bytes_of(std::u16string_view text) {
    std::vector<BYTE> bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<BYTE>(c & 0xFF));
        bytes.push_back(static_cast<BYTE>(c >> 8));
    }
    return bytes;
}

std::u16string text_of(const std::vector<BYTE>& bytes) {
    std::u16string text(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    while (!text.empty() && text.back() == u'\0') {
        text.pop_back();
    }
    return text;
}

// %NAME% becomes the environment variable's value; unknown names stay as written.
std::u16string expand_environment(std::u16string_view text) {
    std::u16string out;
    while (!text.empty()) {
        const auto open = text.find(u'%');
        const auto close = open == std::u16string_view::npos ? open : text.find(u'%', open + 1);
        if (close == std::u16string_view::npos) {
            out += text;
            break;
        }
        out += text.substr(0, open);
        const auto name =
            knobset::unicode::strict_utf8_from_utf16(text.substr(open + 1, close - open - 1));
        const char* value = name && !name->empty() ? std::getenv(name->c_str()) : nullptr;
        const auto expanded =
            value == nullptr ? std::nullopt : knobset::unicode::strict_utf16_from_utf8(value);
        if (expanded) {
            out += *expanded;
            text.remove_prefix(close + 1);
        } else {
            out += text.substr(open, close - open);
            text.remove_prefix(close);
        }
    }
    return out;
}

DWORD type_flag(DWORD type) {
    switch (type) {
    case REG_NONE:
        return RRF_RT_REG_NONE;
    case REG_SZ:
        return RRF_RT_REG_SZ;
    case REG_EXPAND_SZ:
        return RRF_RT_REG_EXPAND_SZ;
    case REG_BINARY:
        return RRF_RT_REG_BINARY;
    case REG_DWORD:
        return RRF_RT_REG_DWORD;
    case REG_MULTI_SZ:
        return RRF_RT_REG_MULTI_SZ;
    case REG_QWORD:
        return RRF_RT_REG_QWORD;
    default:
        return 0;
    }
}

bool type_accepted(DWORD flags, DWORD type, std::size_t size) {
    const DWORD accepted = flags & RRF_RT_ANY;
    if (accepted == RRF_RT_ANY) {
        return true;
    }
    // Binary data of the right size passes as a number, as Windows allows.
    if (type == REG_BINARY && (accepted & RRF_RT_REG_BINARY) == 0) {
        return ((accepted & RRF_RT_DWORD) == RRF_RT_DWORD && size == 4) ||
               ((accepted & RRF_RT_QWORD) == RRF_RT_QWORD && size == 8);
    }
    return (accepted & type_flag(type)) != 0;
}

// What RegGetValueW hands out: strings NUL-terminated, REG_EXPAND_SZ expanded unless
// the caller asks otherwise.
void prepare_for_caller(DWORD flags, DWORD& type, std::vector<BYTE>& data) {
    if (type == REG_EXPAND_SZ && (flags & RRF_NOEXPAND) == 0) {
        data = bytes_of(expand_environment(text_of(data)));
        data.insert(data.end(), {0, 0});
        type = REG_SZ;
        return;
    }
    if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ) {
        return;
    }
    if (data.size() % 2 != 0) {
        data.push_back(0);
    }
    const bool terminated =
        data.size() >= 2 && data[data.size() - 1] == 0 && data[data.size() - 2] == 0;
    if (!terminated) {
        data.insert(data.end(), {0, 0});
    }
    const bool doublyTerminated =
        data.size() == 2 ||
        (data.size() >= 4 && data[data.size() - 3] == 0 && data[data.size() - 4] == 0);
    if (type == REG_MULTI_SZ && !doublyTerminated) {
        data.insert(data.end(), {0, 0});
    }
}

// Opening an existing key changes nothing and needs no write: a read session answers
// nullopt when the key must be created.
using StatusOrCreate = std::optional<LSTATUS>;
StatusOrCreate open_or_create(HKEY key, LPCWSTR subKey, REGSAM desired, Session::Kind kind,
                              HKEY& result, LPDWORD disposition) {
    return on_target(kind, key, subKey, [&](Session& session, OpenKey& target) -> StatusOrCreate {
        if (target.path.size() > max_key_depth) {
            return status_of(ERROR_BADKEY);
        }
        target.access = desired;
        DWORD outcome = REG_OPENED_EXISTING_KEY;
        if (session.find(target) != nullptr) {
            result = session.add_handle(std::move(target));
        } else if (kind == Session::Kind::read) {
            return std::nullopt;
        } else {
            // The handle first: once the key is in the tree (a transaction's tree keeps it
            // even if this call fails) or in the file, nothing may fail.
            const HKEY handle = session.add_handle(target);
            try {
                Key* created = &session.tree().roots[target.root];
                for (const auto& part : target.path) {
                    created = &created->add_subkey(part);
                }
            } catch (...) {
                session.close_handle(handle);
                throw;
            }
            if (const LSTATUS status = session.commit(); status != ERROR_SUCCESS) {
                session.close_handle(handle);
                return status;
            }
            result = handle;
            outcome = REG_CREATED_NEW_KEY;
        }
        if (disposition != nullptr) {
            *disposition = outcome;
        }
        return status_of(ERROR_SUCCESS);
    });
}

LSTATUS delete_key(HKEY key, LPCWSTR subKey) {
    if (subKey == nullptr) {
        return status_of(ERROR_INVALID_PARAMETER);
    }
    return writing(key, subKey, [](Session& session, OpenKey& target) {
        if (target.path.empty()) {
            return status_of(ERROR_ACCESS_DENIED); // a root key
        }
        const Key* found = session.find(target);
        if (found == nullptr) {
            return status_of(ERROR_FILE_NOT_FOUND);
        }
        if (!found->subkeys().empty()) {
            return status_of(ERROR_ACCESS_DENIED);
        }
        // Copied before the write: once the key is gone from the file, nothing may fail.
        const KeyPath deleted = target.path;
        target.path.pop_back();
        session.find(target)->remove_subkey(deleted.back());
        if (const LSTATUS status = session.commit(); status != ERROR_SUCCESS) {
            return status;
        }
        session.mark_deleted(target.root, deleted);
        return status_of(ERROR_SUCCESS);
    });
}

} // namespace

extern "C" {

LSTATUS WINAPI RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD options,
                               REGSAM desired, const LPSECURITY_ATTRIBUTES, PHKEY result,
                               LPDWORD disposition) {
    return guarded([&] {
        if (result == nullptr || options != REG_OPTION_NON_VOLATILE) {
            return status_of(ERROR_INVALID_PARAMETER);
        }
        *result = nullptr;
        if (const auto opened =
                open_or_create(key, subKey, desired, Session::Kind::read, *result, disposition)) {
            return *opened;
        }
        return *open_or_create(key, subKey, desired, Session::Kind::write, *result, disposition);
    });
}

LSTATUS WINAPI RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM desired, PHKEY result) {
    return guarded([&] {
        if (result == nullptr) {
            return status_of(ERROR_INVALID_PARAMETER);
        }
        *result = nullptr;
        return reading(key, subKey, [&](Session& session, OpenKey& target) {
            if (session.find(target) == nullptr) {
                return status_of(ERROR_FILE_NOT_FOUND);
            }
            target.access = desired;
            *result = session.add_handle(std::move(target));
            return status_of(ERROR_SUCCESS);
        });
    });
}

LSTATUS WINAPI RegCloseKey(HKEY key) {
    return guarded([&] {
        if (root_from_handle(key)) {
            return status_of(ERROR_SUCCESS);
        }
        Session session(Store::instance(), Session::Kind::handles);
        return status_of(session.close_handle(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE);
    });
}

LSTATUS WINAPI RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data,
                              DWORD dataSize) {
    return guarded([&] {
        const std::u16string_view name = view(valueName);
        if (data == nullptr && dataSize > 0) {
            return status_of(ERROR_NOACCESS);
        }
        if (name.size() > max_value_name_length || !is_storable_name(name)) {
            return status_of(ERROR_INVALID_PARAMETER);
        }
        return writing(key, KEY_SET_VALUE, [&](Session& session, const OpenKey& target) {
            session.find(target)->set_value(name, type, std::vector<BYTE>(data, data + dataSize));
            return session.commit();
        });
    });
}

LSTATUS WINAPI RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD, LPDWORD type, LPBYTE data,
                                LPDWORD dataSize) {
    return guarded([&] {
        if (data != nullptr && dataSize == nullptr) {
            return status_of(ERROR_INVALID_PARAMETER);
        }
        return reading(key, KEY_QUERY_VALUE, [&](Session& session, const OpenKey& target) {
            const Value* value = session.find(target)->find_value(view(valueName));
            if (value == nullptr) {
                return status_of(ERROR_FILE_NOT_FOUND);
            }
            if (type != nullptr) {
                *type = value->type;
            }
            return give_data(value->data, data, dataSize);
        });
    });
}

LSTATUS WINAPI RegGetValueW(HKEY key, LPCWSTR subKey, LPCWSTR valueName, DWORD flags, LPDWORD type,
                            PVOID data, LPDWORD dataSize) {
    return guarded([&] {
        const bool expandAsked = (flags & RRF_RT_REG_EXPAND_SZ) != 0 && (flags & RRF_NOEXPAND) == 0;
        if ((flags & RRF_RT_ANY) == 0 || (data != nullptr && dataSize == nullptr) ||
            (expandAsked && (flags & RRF_RT_ANY) != RRF_RT_ANY)) {
            return status_of(ERROR_INVALID_PARAMETER);
        }
        return reading(key, any_access, [&](Session& session, OpenKey& target) {
            if (subKey == nullptr && !has_access(target, KEY_QUERY_VALUE)) {
                return status_of(ERROR_ACCESS_DENIED);
            }
            if (const LSTATUS status = append_subkey_path(subKey, target.path);
                status != ERROR_SUCCESS) {
                return status;
            }
            const Key* found = session.find(target);
            const Value* value = found == nullptr ? nullptr : found->find_value(view(valueName));
            if (value == nullptr) {
                return status_of(ERROR_FILE_NOT_FOUND);
            }
            DWORD givenType = value->type;
            std::vector<BYTE> given = value->data;
            prepare_for_caller(flags, givenType, given);
            if (!type_accepted(flags, givenType, given.size())) {
                return status_of(ERROR_UNSUPPORTED_TYPE);
            }
            if (type != nullptr) {
                *type = givenType;
            }
            const DWORD capacity = dataSize == nullptr ? 0 : *dataSize;
            const LSTATUS status = give_data(given, static_cast<LPBYTE>(data), dataSize);
            if (status == ERROR_MORE_DATA && (flags & RRF_ZEROONFAILURE) != 0) {
                std::memset(data, 0, capacity);
            }
            return status;
        });
    });
}

LSTATUS WINAPI RegDeleteValueW(HKEY key, LPCWSTR valueName) {
    return guarded([&] {
        return writing(key, KEY_SET_VALUE, [&](Session& session, OpenKey& target) {
            if (!session.find(target)->remove_value(view(valueName))) {
                return status_of(ERROR_FILE_NOT_FOUND);
            }
            return session.commit();
        });
    });
}

LSTATUS WINAPI RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
    return guarded([&] { return delete_key(key, subKey); });
}

LSTATUS WINAPI RegDeleteKeyExW(HKEY key, LPCWSTR subKey, REGSAM, DWORD) {
    return guarded([&] { return delete_key(key, subKey); });
}

LSTATUS WINAPI RegDeleteTreeW(HKEY key, LPCWSTR subKey) {
    return guarded([&] {
        return writing(key, any_access, [&](Session& session, OpenKey& target) {
            const std::size_t ownDepth = target.path.size();
            if (const LSTATUS status = append_subkey_path(subKey, target.path);
                status != ERROR_SUCCESS) {
                return status;
            }
            Key* found = session.find(target);
            if (found == nullptr) {
                return status_of(ERROR_FILE_NOT_FOUND);
            }
            std::vector<KeyPath> deleted;
            if (target.path.size() == ownDepth) {
                // No subkey: empty the key itself, which stays.
                for (const auto& [folded, child] : found->subkeys()) {
                    deleted.push_back(target.path);
                    deleted.back().push_back(child.name());
                }
                found->clear();
            } else {
                deleted.push_back(target.path);
                const std::u16string name = target.path.back();
                target.path.pop_back();
                session.find(target)->remove_subkey(name);
            }
            if (const LSTATUS status = session.commit(); status != ERROR_SUCCESS) {
                return status;
            }
            for (const auto& path : deleted) {
                session.mark_deleted(target.root, path);
            }
            return status_of(ERROR_SUCCESS);
        });
    });
}

LSTATUS WINAPI RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD,
                             LPWSTR keyClass, LPDWORD classLength, PFILETIME lastWriteTime) {
    return guarded([&] {
        if (name == nullptr || nameLength == nullptr) {
            return status_of(ERROR_INVALID_PARAMETER);
        }
        return reading(key, KEY_ENUMERATE_SUB_KEYS, [&](Session& session, OpenKey& target) {
            const Key* subkey = session.find(target)->subkey_at(index);
            if (subkey == nullptr) {
                return status_of(ERROR_NO_MORE_ITEMS);
            }
            give_empty_class(keyClass, classLength);
            give_no_time(lastWriteTime);
            return give_name(subkey->name(), name, nameLength);
        });
    });
}

LSTATUS WINAPI RegEnumValueW(HKEY key, DWORD index, LPWSTR valueName, LPDWORD valueNameLength,
                             LPDWORD, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
    return guarded([&] {
        if (valueName == nullptr || valueNameLength == nullptr ||
            (data != nullptr && dataSize == nullptr)) {
            return status_of(ERROR_INVALID_PARAMETER);
        }
        return reading(key, KEY_QUERY_VALUE, [&](Session& session, OpenKey& target) {
            const auto& values = session.find(target)->values();
            if (index >= values.size()) {
                return status_of(ERROR_NO_MORE_ITEMS);
            }
            const Value& value = values[index];
            if (type != nullptr) {
                *type = value.type;
            }
            const LSTATUS nameStatus = give_name(value.name, valueName, valueNameLength);
            const LSTATUS dataStatus = give_data(value.data, data, dataSize);
            return nameStatus != ERROR_SUCCESS ? nameStatus : dataStatus;
        });
    });
}

LSTATUS WINAPI RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD classLength, LPDWORD,
                                LPDWORD subKeys, LPDWORD maxSubKeyLength, LPDWORD maxClassLength,
                                LPDWORD values, LPDWORD maxValueNameLength, LPDWORD maxValueLength,
                                LPDWORD securityDescriptorSize, PFILETIME lastWriteTime) {
    return guarded([&] {
        return reading(key, KEY_QUERY_VALUE, [&](Session& session, OpenKey& target) {
            const Key& found = *session.find(target);
            const auto give = [](LPDWORD out, std::size_t number) {
                if (out != nullptr) {
                    *out = static_cast<DWORD>(number);
                }
            };
            std::size_t longestSubkey = 0;
            for (const auto& [folded, subkey] : found.subkeys()) {
                longestSubkey = std::max(longestSubkey, subkey.name().size());
            }
            std::size_t longestName = 0;
            std::size_t largestData = 0;
            for (const auto& value : found.values()) {
                longestName = std::max(longestName, value.name.size());
                largestData = std::max(largestData, value.data.size());
            }
            give_empty_class(keyClass, classLength);
            give(subKeys, found.subkeys().size());
            give(maxSubKeyLength, longestSubkey);
            give(maxClassLength, 0);
            give(values, found.values().size());
            give(maxValueNameLength, longestName);
            give(maxValueLength, largestData);
            give(securityDescriptorSize, 0);
            give_no_time(lastWriteTime);
            return status_of(ERROR_SUCCESS);
        });
    });
}

} // extern "C"
