// Win32 paths (UTF-16, '\' or '/' between elements) as Linux paths (UTF-8, '/').
#pragma once

#include "platform/types.h"

#include <optional>
#include <string>

namespace knobset::win32 {

inline bool is_separator(WCHAR character) {
    return character == u'/' || character == u'\\';
}

// Null when path is null, empty or not valid UTF-16; the last error says which
// (ERROR_INVALID_PARAMETER, ERROR_PATH_NOT_FOUND, ERROR_INVALID_NAME).
std::optional<std::string> native_path(LPCWSTR path);

} // namespace knobset::win32
