// Where named mutexes keep their lock files, chosen by the user id alone so that every
// process of the user agrees: /run/user/<uid>/knobset when /run/user/<uid> is ours, else
// /tmp/knobset-<uid>, else (another user took that name first) .knobset in the home
// folder of the password database. Each is created with mode 0700 and opened without
// following links. A folder that belongs to another user, or is not a folder, is
// refused; a folder of ours that others may enter has its mode repaired to 0700.
#pragma once

#include "platform/types.h"

#include <string>
#include <string_view>

namespace knobset::win32 {

// A descriptor of the first usable folder, or -1 with the last error set.
int open_lock_folder();

// One candidate: created if missing, then checked as above; a descriptor or -1.
int open_private_folder(const std::string& path);

// True when the folder is safe to keep lock files in; false with the last error set. A
// name whose lock file this process already holds open skips the check, which is then
// repeated at most a second later.
bool lock_folder_usable(const std::string& lock_file_name);

// A lock file, shared by this process's mutexes of that name and kept open between them.
// mark is its first byte mapped into memory (shared with every process that maps it), or
// null when it cannot be mapped.
struct LockFileUse {
    int fd = -1;
    char* mark = nullptr;
};

// The lock file, or fd -1 with the last error set. Give it back with release_lock_file;
// never close it.
LockFileUse acquire_lock_file(const std::string& lock_file_name);
void release_lock_file(int lock_file);

// A file name for a mutex name that stays inside the folder: letters, digits, '-' and
// '_' are kept, every other UTF-16 unit is written as %XXXX; a long result is replaced
// by a hash of the name.
std::string lock_file_name(std::u16string_view mutex_name);

} // namespace knobset::win32
