#include "native_path.h"

#include "platform/kernel.h"
#include "platform/utf8.h"

#include <string_view>

namespace knobset::win32 {

std::optional<std::string> native_path(LPCWSTR path) {
    if (path == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    const std::u16string_view wide(path);
    if (wide.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    // Paths are mostly ASCII, which is copied unit for unit; the rest is encoded.
    std::string narrow(wide.size(), '\0');
    std::size_t ascii = 0;
    for (; ascii < wide.size() && wide[ascii] < 0x80; ++ascii) {
        narrow[ascii] = wide[ascii] == u'\\' ? '/' : static_cast<char>(wide[ascii]);
    }
    narrow.resize(ascii);
    const bool valid = unicode::encode_utf8(
        wide.substr(ascii), true, [&](char unit) { narrow.push_back(unit == '\\' ? '/' : unit); });
    if (!valid) {
        SetLastError(ERROR_INVALID_NAME);
        return std::nullopt;
    }
    return narrow;
}

} // namespace knobset::win32
