// CreateMutexW, OpenMutexW, ReleaseMutex, WaitForSingleObject, and the process's table of
// mutex names.
#include "handles/handle_table.h"
#include "lock_folder.h"
#include "mutex_object.h"

#include "platform/kernel.h"
#include "platform/synch.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

using namespace knobset::win32;

namespace {

// A name stays in the table while a handle keeps its mutex alive, as on Windows. Its
// entry, and the lock file name worked out for it, stay for the next mutex of that name.
class MutexNames {
public:
    struct Found {
        std::shared_ptr<MutexObject> mutex;
        bool existed = false;
    };

    // Nothing, with the last error set, when the name's lock folder is not safe to use:
    // the name is refused now rather than at the first wait.
    std::optional<Found> create_or_find(std::u16string_view name) {
        std::lock_guard guard(lock_);
        auto entry = names_.find(name);
        if (entry == names_.end()) {
            entry = names_.emplace(std::u16string(name), Entry{lock_file_name(name), {}}).first;
        }
        if (!lock_folder_usable(entry->second.lock_file)) {
            return std::nullopt;
        }
        if (auto existing = entry->second.mutex.lock()) {
            return Found{std::move(existing), true};
        }
        auto created = std::make_shared<MutexObject>(entry->second.lock_file);
        entry->second.mutex = created;
        return Found{std::move(created), false};
    }

    std::shared_ptr<MutexObject> find(std::u16string_view name) {
        std::lock_guard guard(lock_);
        const auto found = names_.find(name);
        return found == names_.end() ? nullptr : found->second.mutex.lock();
    }

private:
    struct Entry {
        std::string lock_file;
        std::weak_ptr<MutexObject> mutex;
    };
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::u16string_view name) const {
            return std::hash<std::u16string_view>{}(name);
        }
    };

    std::mutex lock_;
    std::unordered_map<std::u16string, Entry, NameHash, std::equal_to<>> names_;
};

// Never destroyed, like the handle table.
MutexNames& mutex_names() {
    static auto* const instance = new MutexNames;
    return *instance;
}

bool valid_name(LPCWSTR name) {
    if (std::u16string_view(name).size() > MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    return true;
}

} // namespace

extern "C" {

HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
    if (name == nullptr || name[0] == u'\0') {
        auto mutex = std::make_shared<MutexObject>(std::string());
        if (initialOwner) {
            mutex->try_take_initial_ownership();
        }
        SetLastError(ERROR_SUCCESS);
        return insert_handle(std::move(mutex));
    }
    if (!valid_name(name)) {
        return nullptr;
    }
    // Refuse the name now rather than at the first wait when its folder is unsafe.
    auto found = mutex_names().create_or_find(name);
    if (!found) {
        return nullptr;
    }
    // Held by another process: for that process the mutex existed before, so it is not
    // ours initially, as on Windows.
    const bool held_elsewhere =
        !found->existed && initialOwner && !found->mutex->try_take_initial_ownership();
    SetLastError(found->existed || held_elsewhere ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return insert_handle(std::move(found->mutex));
}

HANDLE WINAPI OpenMutexW(DWORD, BOOL, LPCWSTR name) {
    if (name == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto mutex = mutex_names().find(name);
    if (!mutex) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return insert_handle(std::move(mutex));
}

BOOL WINAPI ReleaseMutex(HANDLE handle) {
    const auto mutex = find_handle_as<MutexObject>(handle);
    if (!mutex) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return mutex->release() ? TRUE : FALSE;
}

DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    const auto mutex = find_handle_as<MutexObject>(handle);
    if (!mutex) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return mutex->wait(milliseconds);
}

} // extern "C"
