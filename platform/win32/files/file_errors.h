// Win32 error codes for the errno values that file system calls report.
#pragma once

#include "platform/types.h"

#include <string>

namespace knobset::win32 {

// path tells a missing file (its folder exists) from a missing folder, as Windows does.
DWORD win32_error_from_errno(int error, const std::string& path = {});

// Sets the last error from errno and returns FALSE, for the BOOL functions.
BOOL fail_with_errno(const std::string& path = {});

} // namespace knobset::win32
