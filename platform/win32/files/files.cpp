// CreateFileW and the operations on an open file handle.
#include "file_attributes.h"
#include "file_errors.h"
#include "file_object.h"
#include "native_path.h"
#include "share_locks.h"
#include "time/file_time.h"

#include "platform/files.h"
#include "platform/kernel.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <limits>
#include <memory>

namespace knobset::win32 {

FileObject::~FileObject() {
    ::close(fd_);
}

namespace {

struct Opened {
    int fd = -1;
    bool existed = false;
};

int open_file(const std::string& path, int flags, mode_t mode) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Opens or creates, telling whether the file was there before.
Opened open_by_disposition(const std::string& path, int flags, mode_t mode, DWORD disposition) {
    switch (disposition) {
    case CREATE_NEW:
        return {open_file(path, flags | O_CREAT | O_EXCL, mode), false};
    case OPEN_EXISTING:
    case TRUNCATE_EXISTING:
        return {open_file(path, flags, mode), true};
    default: // CREATE_ALWAYS, OPEN_ALWAYS
        // Opening first is one call for a file that is there; creating with O_EXCL keeps
        // "existed" exact when another opener races us.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const int fd = open_file(path, flags, mode);
            if (fd >= 0 || errno != ENOENT) {
                return {fd, true};
            }
            const int created = open_file(path, flags | O_CREAT | O_EXCL, mode);
            if (created >= 0 || errno != EEXIST) {
                return {created, false};
            }
        }
        // Still not there yet not creatable: a link to a missing file, created through it.
        return {open_file(path, flags | O_CREAT, mode), false};
    }
}

bool is_folder(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode);
}

bool valid_disposition(DWORD disposition) {
    return disposition >= CREATE_NEW && disposition <= TRUNCATE_EXISTING;
}

std::shared_ptr<FileObject> file_of(HANDLE handle) {
    auto file = find_handle_as<FileObject>(handle);
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
    }
    return file;
}

BOOL access_denied() {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

// A synchronous handle given an OVERLAPPED starts at its offset.
bool seek_to_overlapped(int fd, const OVERLAPPED* overlapped) {
    if (overlapped == nullptr) {
        return true;
    }
    const auto offset = static_cast<off_t>((static_cast<ULONGLONG>(overlapped->OffsetHigh) << 32) |
                                           overlapped->Offset);
    return ::lseek(fd, offset, SEEK_SET) >= 0;
}

// Offset and OffsetHigh both all ones ask for the bytes to go to the end of the file, as
// through a handle opened for appending.
bool writes_at_end(const OVERLAPPED* overlapped) {
    return overlapped != nullptr && overlapped->Offset == 0xFFFFFFFFu &&
           overlapped->OffsetHigh == 0xFFFFFFFFu;
}

// One call where the kernel appends per write; else a move to the end first.
ssize_t append(int fd, const char* bytes, std::size_t count) {
    iovec part{const_cast<char*>(bytes), count};
    const ssize_t put = ::pwritev2(fd, &part, 1, -1, RWF_APPEND);
    if (put >= 0 || (errno != EOPNOTSUPP && errno != EINVAL && errno != ENOSYS)) {
        return put;
    }
    return ::lseek(fd, 0, SEEK_END) < 0 ? -1 : ::write(fd, bytes, count);
}

// The new position, or -1 with the last error set. A position past limit fails with
// ERROR_INVALID_PARAMETER.
LONGLONG move_file_pointer(HANDLE handle, LONGLONG distance, LONGLONG limit, DWORD moveMethod) {
    const auto file = file_of(handle);
    if (!file) {
        return -1;
    }
    const int fd = file->fd();
    LONGLONG position = 0;
    if (moveMethod == FILE_END && (limit > std::numeric_limits<LONG>::max() || file->at_start())) {
        // One call: the system refuses a negative position itself, and a handle that was
        // at 0 goes back there when the new position does not fit.
        position = ::lseek(fd, distance, SEEK_END);
        if (position > limit) {
            ::lseek(fd, 0, SEEK_SET);
            SetLastError(ERROR_INVALID_PARAMETER);
            return -1;
        }
        if (position < 0) {
            if (errno != EINVAL) {
                fail_with_errno();
                return -1;
            }
            SetLastError(ERROR_NEGATIVE_SEEK);
            return -1;
        }
    } else {
        off_t base = 0;
        switch (moveMethod) {
        case FILE_BEGIN:
            break;
        case FILE_CURRENT:
            base = ::lseek(fd, 0, SEEK_CUR);
            break;
        case FILE_END: {
            struct stat status {};
            base = ::fstat(fd, &status) == 0 ? status.st_size : -1;
            break;
        }
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return -1;
        }
        if (base < 0) {
            fail_with_errno();
            return -1;
        }
        position = base + distance;
        if (position < 0) {
            SetLastError(ERROR_NEGATIVE_SEEK);
            return -1;
        }
        if (position > limit) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return -1;
        }
        if (::lseek(fd, position, SEEK_SET) < 0) {
            fail_with_errno();
            return -1;
        }
    }
    file->leave_start();
    return position;
}

} // namespace
} // namespace knobset::win32

using namespace knobset::win32;

extern "C" {

HANDLE WINAPI CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode,
                          LPSECURITY_ATTRIBUTES, DWORD creationDisposition,
                          DWORD flagsAndAttributes, HANDLE) {
    const auto path = native_path(fileName);
    if (!path) {
        return INVALID_HANDLE_VALUE;
    }
    const bool wants_read = (desiredAccess & GENERIC_READ) != 0;
    const bool wants_write = (desiredAccess & GENERIC_WRITE) != 0;
    if (!valid_disposition(creationDisposition) ||
        (creationDisposition == TRUNCATE_EXISTING && !wants_write)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const mode_t mode = (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;

    const bool no_links = (flagsAndAttributes & FILE_FLAG_OPEN_REPARSE_POINT) != 0;
    const int link_flag = no_links ? O_NOFOLLOW : 0;

    // Writers open for reading too, so that their share locks can be placed.
    bool readable = true;
    Opened opened = open_by_disposition(*path, (wants_write ? O_RDWR : O_RDONLY) | link_flag, mode,
                                        creationDisposition);
    if (opened.fd < 0 && errno == EACCES && wants_write && !wants_read) {
        readable = false;
        opened = open_by_disposition(*path, O_WRONLY | link_flag, mode, creationDisposition);
    }
    if (opened.fd < 0) {
        // CreateFileW says "file exists" where MoveFileW says "already exists".
        SetLastError(errno == EEXIST              ? ERROR_FILE_EXISTS
                     : errno == ELOOP && no_links ? ERROR_CANT_ACCESS_FILE
                                                  : win32_error_from_errno(errno, *path));
        return INVALID_HANDLE_VALUE;
    }
    auto file = std::make_shared<FileObject>(opened.fd, wants_read, wants_write);

    // The system refuses to open a folder for writing; only a reader can get here with one.
    if (!wants_write && is_folder(opened.fd)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    if (!take_share_locks(opened.fd, readable, wants_write, desiredAccess, shareMode)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return INVALID_HANDLE_VALUE;
    }
    // Only now: a refused opener must not have cut the file of the one holding it.
    const bool truncate = creationDisposition == TRUNCATE_EXISTING ||
                          (creationDisposition == CREATE_ALWAYS && opened.existed);
    if (truncate && ::ftruncate(opened.fd, 0) != 0) {
        SetLastError(win32_error_from_errno(errno));
        return INVALID_HANDLE_VALUE;
    }
    const bool reports_existing =
        creationDisposition == OPEN_ALWAYS || creationDisposition == CREATE_ALWAYS;
    SetLastError(reports_existing && opened.existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return insert_handle(std::move(file));
}

BOOL WINAPI ReadFile(HANDLE handle, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead,
                     LPOVERLAPPED overlapped) {
    if (bytesRead != nullptr) {
        *bytesRead = 0;
    }
    const auto file = file_of(handle);
    if (!file) {
        return FALSE;
    }
    if (!file->readable()) {
        return access_denied();
    }
    file->leave_start();
    if (!seek_to_overlapped(file->fd(), overlapped)) {
        return fail_with_errno();
    }
    DWORD total = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (total < bytesToRead) {
        const ssize_t got = ::read(file->fd(), bytes + total, bytesToRead - total);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return fail_with_errno();
        }
        if (got == 0) {
            break;
        }
        total += static_cast<DWORD>(got);
        if (bytesRead != nullptr) {
            *bytesRead = total;
        }
    }
    return TRUE;
}

BOOL WINAPI WriteFile(HANDLE handle, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
                      LPOVERLAPPED overlapped) {
    if (bytesWritten != nullptr) {
        *bytesWritten = 0;
    }
    const auto file = file_of(handle);
    if (!file) {
        return FALSE;
    }
    if (!file->writable()) {
        return access_denied();
    }
    file->leave_start();
    const bool at_end = writes_at_end(overlapped);
    if (!at_end && !seek_to_overlapped(file->fd(), overlapped)) {
        return fail_with_errno();
    }
    DWORD total = 0;
    const auto* bytes = static_cast<const char*>(buffer);
    while (total < bytesToWrite) {
        const ssize_t put = at_end ? append(file->fd(), bytes + total, bytesToWrite - total)
                                   : ::write(file->fd(), bytes + total, bytesToWrite - total);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put < 0) {
            return fail_with_errno();
        }
        total += static_cast<DWORD>(put);
        if (bytesWritten != nullptr) {
            *bytesWritten = total;
        }
    }
    return TRUE;
}

DWORD WINAPI SetFilePointer(HANDLE handle, LONG distanceToMove, PLONG distanceToMoveHigh,
                            DWORD moveMethod) {
    // With a high part the two halves form one signed 64-bit distance.
    const LONGLONG distance =
        distanceToMoveHigh == nullptr
            ? LONGLONG{distanceToMove}
            : static_cast<LONGLONG>(
                  (static_cast<ULONGLONG>(static_cast<DWORD>(*distanceToMoveHigh)) << 32) |
                  static_cast<DWORD>(distanceToMove));
    const LONGLONG limit = distanceToMoveHigh == nullptr ? std::numeric_limits<LONG>::max()
                                                         : std::numeric_limits<LONGLONG>::max();
    const LONGLONG position = move_file_pointer(handle, distance, limit, moveMethod);
    if (position < 0) {
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceToMoveHigh != nullptr) {
        *distanceToMoveHigh = static_cast<LONG>(static_cast<ULONGLONG>(position) >> 32);
    }
    // A low part of 0xFFFFFFFF is then told from a failure by the last error.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(position);
}

BOOL WINAPI SetFilePointerEx(HANDLE handle, LARGE_INTEGER distanceToMove,
                             PLARGE_INTEGER newFilePointer, DWORD moveMethod) {
    const LONGLONG position = move_file_pointer(handle, distanceToMove.QuadPart,
                                                std::numeric_limits<LONGLONG>::max(), moveMethod);
    if (position < 0) {
        return FALSE;
    }
    if (newFilePointer != nullptr) {
        newFilePointer->QuadPart = position;
    }
    return TRUE;
}

DWORD WINAPI GetFileSize(HANDLE handle, LPDWORD fileSizeHigh) {
    const auto file = file_of(handle);
    if (!file) {
        return INVALID_FILE_SIZE;
    }
    struct stat status {};
    if (::fstat(file->fd(), &status) != 0) {
        fail_with_errno();
        return INVALID_FILE_SIZE;
    }
    const auto size = static_cast<ULONGLONG>(status.st_size);
    if (fileSizeHigh != nullptr) {
        *fileSizeHigh = static_cast<DWORD>(size >> 32);
    }
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size);
}

BOOL WINAPI GetFileInformationByHandle(HANDLE handle, LPBY_HANDLE_FILE_INFORMATION information) {
    const auto file = file_of(handle);
    if (!file) {
        return FALSE;
    }
    struct stat status {};
    if (::fstat(file->fd(), &status) != 0) {
        return fail_with_errno();
    }
    const auto time = [](const timespec& at) {
        return file_time_of(unix_epoch_ticks + at.tv_sec * ticks_per_second + at.tv_nsec / 100);
    };
    const auto size = static_cast<ULONGLONG>(status.st_size);
    const auto index = static_cast<ULONGLONG>(status.st_ino);
    *information = BY_HANDLE_FILE_INFORMATION{target_attributes(status.st_mode),
                                              time(status.st_ctim),
                                              time(status.st_atim),
                                              time(status.st_mtim),
                                              static_cast<DWORD>(status.st_dev),
                                              static_cast<DWORD>(size >> 32),
                                              static_cast<DWORD>(size),
                                              static_cast<DWORD>(status.st_nlink),
                                              static_cast<DWORD>(index >> 32),
                                              static_cast<DWORD>(index)};
    return TRUE;
}

BOOL WINAPI SetEndOfFile(HANDLE handle) {
    const auto file = file_of(handle);
    if (!file) {
        return FALSE;
    }
    if (!file->writable()) {
        return access_denied();
    }
    const off_t position = ::lseek(file->fd(), 0, SEEK_CUR);
    if (position < 0 || ::ftruncate(file->fd(), position) != 0) {
        return fail_with_errno();
    }
    return TRUE;
}

BOOL WINAPI FlushFileBuffers(HANDLE handle) {
    const auto file = file_of(handle);
    if (!file) {
        return FALSE;
    }
    if (!file->writable()) {
        return access_denied();
    }
    if (::fsync(file->fd()) != 0) {
        return fail_with_errno();
    }
    return TRUE;
}

} // extern "C"
