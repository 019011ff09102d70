// A file's Win32 attributes from its mode, for the calls by name and by handle alike.
#pragma once

#include "platform/files.h"

#include <sys/stat.h>

namespace knobset::win32 {

inline constexpr mode_t write_bits = S_IWUSR | S_IWGRP | S_IWOTH;

inline bool is_read_only(mode_t mode) {
    return (mode & write_bits) == 0;
}

// What a file that is not a link reports.
inline DWORD target_attributes(mode_t mode) {
    DWORD attributes = 0;
    if (S_ISDIR(mode)) {
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    }
    if (is_read_only(mode)) {
        attributes |= FILE_ATTRIBUTE_READONLY;
    }
    return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

} // namespace knobset::win32
