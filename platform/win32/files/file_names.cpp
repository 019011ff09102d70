// Operations on files by name: move, delete, attributes.
#include "file_attributes.h"
#include "file_errors.h"
#include "native_path.h"
#include "share_locks.h"

#include "platform/files.h"
#include "platform/kernel.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace knobset::win32;

namespace {

// Without RENAME_NOREPLACE support in the file system, a check first (racy, but only
// against other programs' renames).
int rename_without_replacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL) {
        return -1;
    }
    struct stat status {};
    if (::lstat(to.c_str(), &status) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from.c_str(), to.c_str());
}

BOOL sharing_violation() {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
}

} // namespace

extern "C" {

BOOL WINAPI MoveFileW(LPCWSTR existingFileName, LPCWSTR newFileName) {
    const auto from = native_path(existingFileName);
    if (!from) {
        return FALSE;
    }
    const auto to = native_path(newFileName);
    if (!to) {
        return FALSE;
    }
    if (!deletion_is_shared(*from)) {
        return sharing_violation();
    }
    // MoveFileW never replaces an existing target.
    if (rename_without_replacing(*from, *to) != 0) {
        const int error = errno;
        // An existing source tells which of the two paths is missing.
        struct stat status {};
        const bool source_exists = ::lstat(from->c_str(), &status) == 0;
        SetLastError(win32_error_from_errno(error, source_exists ? *to : *from));
        return FALSE;
    }
    return TRUE;
}

BOOL WINAPI DeleteFileW(LPCWSTR fileName) {
    const auto path = native_path(fileName);
    if (!path) {
        return FALSE;
    }
    struct stat status {};
    if (::lstat(path->c_str(), &status) != 0) {
        return fail_with_errno(*path);
    }
    // Windows refuses folders and read-only files here.
    if (S_ISDIR(status.st_mode) || (!S_ISLNK(status.st_mode) && is_read_only(status.st_mode))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!deletion_is_shared(*path)) {
        return sharing_violation();
    }
    if (::unlink(path->c_str()) != 0) {
        return fail_with_errno(*path);
    }
    return TRUE;
}

DWORD WINAPI GetFileAttributesW(LPCWSTR fileName) {
    const auto path = native_path(fileName);
    if (!path) {
        return INVALID_FILE_ATTRIBUTES;
    }
    struct stat status {};
    if (::lstat(path->c_str(), &status) != 0) {
        fail_with_errno(*path);
        return INVALID_FILE_ATTRIBUTES;
    }
    if (S_ISLNK(status.st_mode)) {
        return ::stat(path->c_str(), &status) == 0
                   ? FILE_ATTRIBUTE_REPARSE_POINT | target_attributes(status.st_mode)
                   : FILE_ATTRIBUTE_REPARSE_POINT;
    }
    return target_attributes(status.st_mode);
}

BOOL WINAPI SetFileAttributesW(LPCWSTR fileName, DWORD fileAttributes) {
    const auto path = native_path(fileName);
    if (!path) {
        return FALSE;
    }
    struct stat status {};
    if (::lstat(path->c_str(), &status) != 0) {
        return fail_with_errno(*path);
    }
    // A link has no mode of its own to change, and its target is not this file.
    if (S_ISLNK(status.st_mode)) {
        return TRUE;
    }
    const mode_t permissions = status.st_mode & 07777;
    // Clearing READONLY gives the owner write permission back; a file that is writable
    // already keeps its bits.
    const mode_t wanted = (fileAttributes & FILE_ATTRIBUTE_READONLY) ? permissions & ~write_bits
                          : is_read_only(permissions)                ? permissions | S_IWUSR
                                                                     : permissions;
    if (wanted != permissions && ::chmod(path->c_str(), wanted) != 0) {
        return fail_with_errno(*path);
    }
    return TRUE;
}

} // extern "C"
