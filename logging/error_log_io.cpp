#include "logging/error_log_io.h"

#include "logging/log_trim.h"
#include "platform/crt.h"
#include "platform/files.h"

#include <iterator>
#include <string>

namespace Jotter {

namespace {

constexpr std::size_t kPart = MAX_PATH;

ULONGLONG FileSize(HANDLE file) {
    DWORD high = 0;
    const DWORD low = GetFileSize(file, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) {
        return 0;
    }
    return (static_cast<ULONGLONG>(high) << 32) | low;
}

} // namespace

WideString ErrorLogMutexName(const WCHAR* fileName) {
    static constexpr WCHAR prefix[] = OLESTR("COutputErrorLogIO::");
    WCHAR base[kPart] = {};
    _wsplitpath_s(fileName, nullptr, 0, nullptr, 0, base, kPart, nullptr, 0);
    WideString name;
    const std::size_t baseLength = std::char_traits<WCHAR>::length(base);
    name.reserve(std::size(prefix) - 1 + baseLength);
    name.append(prefix, std::size(prefix) - 1).append(base, baseLength);
    return name;
}

COutputErrorLogIO::COutputErrorLogIO(const WCHAR* fileName, DWORD sizeLimit, bool trimMode)
    : fileName_(fileName != nullptr ? fileName : OLESTR("")),
      mutex_(std::make_unique<Common::CMutex>(ErrorLogMutexName(fileName_.c_str()))),
      file_(INVALID_HANDLE_VALUE), sizeLimit_(sizeLimit), trimMode_(trimMode) {}

COutputErrorLogIO::~COutputErrorLogIO() {
    if (file_ != INVALID_HANDLE_VALUE) {
        pending_.WriteOut(file_);
    }
    CloseFile();
}

LONG COutputErrorLogIO::Lock() {
    mutex_->Lock();
    if (openCount_ == 0) {
        OpenFile();
    }
    return ++openCount_;
}

LONG COutputErrorLogIO::Unlock() {
    // An Unlock without its Lock is the caller's mistake and changes nothing.
    if (openCount_ == 0) {
        return 0;
    }
    // The record reaches the system before its Unlock returns.
    if (file_ != INVALID_HANDLE_VALUE) {
        pending_.WriteOut(file_);
    }
    if (--openCount_ == 0) {
        CloseFile();
    }
    mutex_->Unlock();
    return openCount_;
}

bool COutputErrorLogIO::OpenFile() {
    if (file_ != INVALID_HANDLE_VALUE) {
        return true;
    }
    if (fileName_.empty()) {
        return false;
    }
    file_ = CreateFileW(fileName_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) {
        return false;
    }
    SetFilePointer(file_, 0, nullptr, FILE_END);
    return true;
}

void COutputErrorLogIO::CloseFile() {
    if (file_ == INVALID_HANDLE_VALUE) {
        return;
    }
    const ULONGLONG size = FileSize(file_);
    const bool oversized = size > sizeLimit_;
    if (oversized && trimMode_) {
        TrimOldestLines(file_, size, sizeLimit_);
    }
    CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    if (oversized && !trimMode_ &&
        GetFileAttributesW(fileName_.c_str()) != INVALID_FILE_ATTRIBUTES) {
        const WideString backup = fileName_ + OLESTR(".bak");
        SetFileAttributesW(backup.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(backup.c_str());
        MoveFileW(fileName_.c_str(), backup.c_str());
    }
}

LONG COutputErrorLogIO::WriteBytes(const WCHAR* text) {
    char bytes[Common::kAnsiBufferSize];
    const int count = Common::ToAnsi(text, bytes);
    pending_.Add(file_, bytes, static_cast<std::size_t>(count));
    return count;
}

LONG COutputErrorLogIO::Write(const WCHAR* text) {
    // Inside a record the mutex is held and the bytes wait for the record's Unlock; a lone
    // write is a record of its own.
    if (openCount_ > 0) {
        return file_ != INVALID_HANDLE_VALUE ? WriteBytes(text) : 0;
    }
    Common::CAutoLock record(this);
    return file_ != INVALID_HANDLE_VALUE ? WriteBytes(text) : 0;
}

LONG COutputErrorLogIO::WriteLine(const WCHAR* text) {
    if (openCount_ == 0) {
        Common::CAutoLock record(this);
        return WriteLine(text);
    }
    if (file_ == INVALID_HANDLE_VALUE) {
        return 0;
    }
    return WriteBytes(text) + WriteBytes(OLESTR("\r\n"));
}

} // namespace Jotter
