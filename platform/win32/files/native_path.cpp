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
    std::string narrow;
    narrow.reserve(wide.size());
    const bool valid = unicode::encode_utf8(
        wide, true, [&](char unit) { narrow.push_back(unit == '\\' ? '/' : unit); });
    if (!valid) {
        SetLastError(ERROR_INVALID_NAME);
        return std::nullopt;
    }
    return narrow;
}

} // namespace knobset::win32
