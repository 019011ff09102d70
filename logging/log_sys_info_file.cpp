#include "logging/log_sys_info_file.h"

#include "logging/host_paths.h"
#include "platform/crt.h"
#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/text.h"
#include "platform/unique_handle.h"

#include <string>

namespace Jotter {

namespace {

// Far more than any configuration needs; a larger file is left to the DOM.
constexpr DWORD kLargestFile = 64u << 20;

// Encoding names are ASCII and compared without regard to letter case.
bool Names(std::string_view encoding, const WCHAR* name) {
    const WideString wide(encoding.begin(), encoding.end());
    return _wcsicmp(wide.c_str(), name) == 0;
}

// The length of the XML declaration at the start ("<?xml", white space, up to "?>"), or 0.
template <class Char>
std::size_t DeclarationLength(std::basic_string_view<Char> text) {
    constexpr std::string_view opening = "<?xml";
    if (text.size() <= opening.size()) {
        return 0;
    }
    for (std::size_t i = 0; i < opening.size(); ++i) {
        if (text[i] != static_cast<Char>(opening[i])) {
            return 0;
        }
    }
    const Char next = text[opening.size()];
    if (next != ' ' && next != '\t' && next != '\r' && next != '\n') {
        return 0;
    }
    for (std::size_t i = opening.size() + 1; i + 1 < text.size(); ++i) {
        if (text[i] == '?' && text[i + 1] == '>') {
            return i + 2;
        }
    }
    return 0;
}

std::string_view DeclaredEncoding(std::string_view declaration) {
    const std::size_t at = declaration.find("encoding");
    if (at == std::string_view::npos) {
        return {};
    }
    std::string_view rest = declaration.substr(at + 8);
    const std::size_t quote = rest.find_first_of("'\"");
    if (quote == std::string_view::npos) {
        return {};
    }
    rest = rest.substr(quote + 1);
    return rest.substr(0, rest.find_first_of("'\""));
}

ConfigurationText Decoded(WideString text) {
    ConfigurationText result;
    result.status = ConfigurationText::Status::Text;
    // The declaration only says how the bytes were encoded, which no longer holds.
    text.erase(0, DeclarationLength(WideView(text)));
    result.text = std::move(text);
    return result;
}

ConfigurationText Undecoded() {
    ConfigurationText result;
    result.status = ConfigurationText::Status::Undecoded;
    return result;
}

ConfigurationText FromUtf8(std::string_view bytes) {
    if (bytes.empty()) {
        return Decoded({});
    }
    const int size = static_cast<int>(bytes.size());
    const int units =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (units <= 0) {
        return Undecoded();
    }
    WideString text(static_cast<std::size_t>(units), 0);
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), size, text.data(), units);
    return Decoded(std::move(text));
}

ConfigurationText FromUtf16(std::string_view bytes, bool bigEndian) {
    if (bytes.size() % 2 != 0) {
        return Undecoded();
    }
    WideString text(bytes.size() / 2, 0);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto first = static_cast<unsigned char>(bytes[2 * i]);
        const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
        text[i] = static_cast<WCHAR>(bigEndian ? (first << 8) | second : (second << 8) | first);
    }
    return Decoded(std::move(text));
}

ConfigurationText FromLatin1(std::string_view bytes) {
    WideString text(bytes.size(), 0);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text[i] = static_cast<unsigned char>(bytes[i]);
    }
    return Decoded(std::move(text));
}

ConfigurationText Failure(ConfigurationText::Status status, DWORD error) {
    ConfigurationText result;
    result.status = status;
    result.error = error;
    return result;
}

} // namespace

ConfigurationText DecodeConfiguration(std::string_view bytes) {
    using namespace std::string_view_literals;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF"sv) {
        return FromUtf8(bytes.substr(3));
    }
    if (bytes.substr(0, 2) == "\xFF\xFE"sv) {
        return FromUtf16(bytes.substr(2), false);
    }
    if (bytes.substr(0, 2) == "\xFE\xFF"sv) {
        return FromUtf16(bytes.substr(2), true);
    }
    if (bytes.substr(0, 2) == "<\0"sv) {
        return FromUtf16(bytes, false);
    }
    if (bytes.substr(0, 2) == "\0<"sv) {
        return FromUtf16(bytes, true);
    }
    const std::string_view encoding = DeclaredEncoding(bytes.substr(0, DeclarationLength(bytes)));
    if (encoding.empty() || Names(encoding, OLESTR("utf-8")) ||
        Names(encoding, OLESTR("us-ascii"))) {
        return FromUtf8(bytes);
    }
    if (Names(encoding, OLESTR("iso-8859-1")) || Names(encoding, OLESTR("latin1"))) {
        return FromLatin1(bytes);
    }
    return Undecoded();
}

ConfigurationText ReadConfigurationText(const WideString& fileName) {
    // Others may go on reading and writing it; only this read must not see a half file.
    const knobset::platform::UniqueFileHandle file(
        CreateFileW(LongPathForm(fileName).c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        const DWORD error = GetLastError();
        return Failure(error == ERROR_SHARING_VIOLATION ? ConfigurationText::Status::Busy
                                                        : ConfigurationText::Status::Unreadable,
                       error);
    }
    DWORD high = 0;
    const DWORD size = GetFileSize(file.Get(), &high);
    if (size == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) {
        return Failure(ConfigurationText::Status::Unreadable, GetLastError());
    }
    if (high != 0 || size > kLargestFile) {
        return Undecoded();
    }
    std::string bytes(size, '\0');
    DWORD read = 0;
    if (size > 0 && (!ReadFile(file.Get(), bytes.data(), size, &read, nullptr) || read != size)) {
        return Failure(ConfigurationText::Status::Unreadable, GetLastError());
    }
    return DecodeConfiguration(bytes);
}

} // namespace Jotter
