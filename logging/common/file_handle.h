// An open file, closed when its holder goes.
#pragma once

#include "platform/files.h"
#include "platform/types.h"

#include <utility>

namespace Jotter::Common {

class CFileHandle {
public:
    CFileHandle() = default;
    ~CFileHandle() { Close(); }
    CFileHandle(const CFileHandle&) = delete;
    CFileHandle& operator=(const CFileHandle&) = delete;

    // Takes over handle, closing the one held before.
    void Reset(HANDLE handle = INVALID_HANDLE_VALUE) {
        const HANDLE old = std::exchange(handle_, handle);
        if (old != INVALID_HANDLE_VALUE) {
            CloseHandle(old);
        }
    }
    void Close() { Reset(); }
    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return handle_; }

    // Moves to offset from method in the 64-bit form (a file may be past 4 GiB); returns
    // the new position, or -1.
    LONGLONG Seek(LONGLONG offset, DWORD method) const {
        LARGE_INTEGER distance{};
        distance.QuadPart = offset;
        LARGE_INTEGER position{};
        return SetFilePointerEx(handle_, distance, &position, method) ? position.QuadPart : -1;
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

} // namespace Jotter::Common
