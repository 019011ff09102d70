#include "log_file.h"

#include "document_file.h"
#include "failure.h"
#include "logging/error_log_io.h"
#include "platform/kernel.h"
#include "platform/unique_handle.h"
#include "utf8.h"

namespace knobset::tool {
namespace {

void seek(HANDLE file, std::uint64_t offset) {
    LONG high = static_cast<LONG>(offset >> 32);
    SetFilePointer(file, static_cast<LONG>(offset & 0xFFFFFFFF), &high, FILE_BEGIN);
}

std::string read_up_to(HANDLE file, std::uint64_t count) {
    std::string bytes;
    char buffer[65536];
    DWORD read = 0;
    while (count > 0 &&
           ReadFile(file, buffer, static_cast<DWORD>(count < sizeof buffer ? count : sizeof buffer),
                    &read, nullptr) &&
           read > 0) {
        bytes.append(buffer, read);
        count -= read;
    }
    return bytes;
}

} // namespace

WritersLock::WritersLock(const std::string& path)
    : mutex_(Jotter::ErrorLogMutexName(from_utf8(path).c_str())) {
    mutex_.Lock();
}

LogFileBytes read_log_file(const std::string& path, std::uint64_t from, std::size_t head_size) {
    const Wide name = from_utf8(path);
    const platform::UniqueFileHandle file(CreateFileW(
        name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    LogFileBytes bytes;
    if (!file) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            return bytes;
        }
        throw_unreadable(path, HRESULT_FROM_WIN32(error));
    }
    bytes.exists = true;
    DWORD high = 0;
    const DWORD low = GetFileSize(file.Get(), &high);
    bytes.size = (static_cast<std::uint64_t>(high) << 32) | low;
    bytes.head = read_up_to(file.Get(), head_size);
    if (from < bytes.size) {
        seek(file.Get(), from);
        bytes.rest = read_up_to(file.Get(), bytes.size - from);
    }
    return bytes;
}

} // namespace knobset::tool
