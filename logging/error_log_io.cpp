#include "logging/error_log_io.h"

#include "logging/common/ansi_text.h"
#include "logging/common/lock.h"
#include "logging/log_trim.h"
#include "platform/crt.h"
#include "platform/debug.h"
#include "platform/files.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace Jotter {

namespace {

// Another opener without the lock (a viewer, a writer outside the library) is waited for
// this long before the record is given up.
constexpr auto kSharingPatience = std::chrono::seconds(2);
constexpr auto kLongestPause = std::chrono::milliseconds(50);

// Moves to offset from method; returns the new position, or -1.
LONGLONG Seek(HANDLE file, LONGLONG offset, DWORD method) {
    LARGE_INTEGER distance{};
    distance.QuadPart = offset;
    LARGE_INTEGER position{};
    return SetFilePointerEx(file, distance, &position, method) ? position.QuadPart : -1;
}

bool IsLink(const WideString& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

} // namespace

COutputErrorLogIO::COutputErrorLogIO(const WCHAR* fileName, DWORD sizeLimit, bool trimMode)
    : fileName_(fileName != nullptr ? fileName : OLESTR("")),
      mutex_(std::make_unique<Common::CMutex>(ErrorLogMutexName(fileName_.c_str()))),
      file_(INVALID_HANDLE_VALUE), sizeLimit_(sizeLimit), trimMode_(trimMode) {}

COutputErrorLogIO::~COutputErrorLogIO() {
    if (openCount_ > 0) {
        openCount_ = 0;
        WriteOut();
        EndRecord();
    }
}

LONG COutputErrorLogIO::Lock() {
    if (openCount_ == 0) {
        BeginRecord();
    }
    return ++openCount_;
}

LONG COutputErrorLogIO::Unlock() {
    // An Unlock without its Lock is the caller's mistake and changes nothing.
    if (openCount_ == 0) {
        return 0;
    }
    // What was written so far reaches the system before its Unlock returns.
    WriteOut();
    if (--openCount_ == 0) {
        EndRecord();
    }
    return openCount_;
}

void COutputErrorLogIO::BeginRecord() {
    record_.clear();
    recordWritten_ = false;
    torn_ = false;
    if (fileName_.empty()) {
        return;
    }
    if (mutex_->Lock() == 0) {
        GiveUp(mutex_->Failure() == WAIT_TIMEOUT
                   ? "another writer has held the error log's lock for ten seconds"
                   : "the error log's lock cannot be taken");
        return;
    }
    if (OpenFile() && mutex_->Abandoned()) {
        StartOnANewLine();
    }
}

void COutputErrorLogIO::WriteOut() {
    if (file_ != INVALID_HANDLE_VALUE && !record_.empty() && !torn_) {
        DWORD written = 0;
        const auto size = static_cast<DWORD>(record_.size());
        torn_ = !WriteFile(file_, record_.data(), size, &written, nullptr) || written != size;
        // The size check needs no call of its own: nobody else writes while the lock is held.
        fileSize_ += written;
        recordWritten_ = !torn_;
    }
    record_.clear();
}

void COutputErrorLogIO::EndRecord() {
    if (file_ != INVALID_HANDLE_VALUE && torn_) {
        // No torn record stays behind (a full disk, a file size limit).
        Seek(file_, static_cast<LONGLONG>(recordStart_), FILE_BEGIN);
        SetEndOfFile(file_);
        fileSize_ = recordStart_;
        recordWritten_ = false;
    }
    CloseFile();
    mutex_->Unlock();
}

bool COutputErrorLogIO::OpenFile() {
    // Records never go through a link: its target may be any file of the user.
    if (IsLink(fileName_)) {
        GiveUp("the error log is a symbolic link");
        return false;
    }
    auto pause = std::chrono::milliseconds(1);
    const auto deadline = std::chrono::steady_clock::now() + kSharingPatience;
    for (;;) {
        file_ = CreateFileW(
            fileName_.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT,
            nullptr);
        if (file_ != INVALID_HANDLE_VALUE) {
            break;
        }
        const DWORD error = GetLastError();
        if (error == ERROR_CANT_ACCESS_FILE) {
            GiveUp("the error log is a symbolic link");
        }
        if (error != ERROR_SHARING_VIOLATION || std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, kLongestPause);
    }
    const LONGLONG end = Seek(file_, 0, FILE_END);
    if (end < 0) {
        CloseHandle(file_);
        file_ = INVALID_HANDLE_VALUE;
        return false;
    }
    recordStart_ = static_cast<ULONGLONG>(end);
    fileSize_ = recordStart_;
    return true;
}

// A writer that died holding the lock may have left half a line.
void COutputErrorLogIO::StartOnANewLine() {
    if (recordStart_ == 0) {
        return;
    }
    char last[2] = {};
    DWORD read = 0;
    const bool ended = recordStart_ >= 2 &&
                       Seek(file_, -2, FILE_END) == static_cast<LONGLONG>(recordStart_ - 2) &&
                       ReadFile(file_, last, 2, &read, nullptr) && read == 2 && last[0] == '\r' &&
                       last[1] == '\n';
    Seek(file_, 0, FILE_END);
    if (!ended) {
        record_.append("\r\n");
    }
}

void COutputErrorLogIO::CloseFile() {
    if (file_ == INVALID_HANDLE_VALUE) {
        return;
    }
    const ULONGLONG size = fileSize_;
    const bool oversized = size > sizeLimit_;
    if (oversized && trimMode_) {
        TrimOldestLines(file_, size, sizeLimit_);
    }
    CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    if (oversized && !trimMode_ &&
        GetFileAttributesW(fileName_.c_str()) != INVALID_FILE_ATTRIBUTES) {
        const WideString backup = fileName_ + OLESTR(".bak");
        // A link in the backup's place is removed, never its target made writable.
        const DWORD attributes = GetFileAttributesW(backup.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
            (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
            SetFileAttributesW(backup.c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        DeleteFileW(backup.c_str());
        MoveFileW(fileName_.c_str(), backup.c_str());
    }
}

void COutputErrorLogIO::GiveUp(const char* reason) const {
    TextBuilder message;
    message << "Jotter: a record for " << fileName_ << " was given up: " << reason << "\n";
    OutputDebugStringW(message.Text().c_str());
}

LONG COutputErrorLogIO::Add(const WCHAR* text) {
    char bytes[Common::kAnsiBufferSize];
    const int count = Common::ToAnsi(text, bytes);
    record_.append(bytes, static_cast<std::size_t>(count));
    return count;
}

LONG COutputErrorLogIO::Write(const WCHAR* text) {
    if (openCount_ > 0) {
        return file_ != INVALID_HANDLE_VALUE ? Add(text) : 0;
    }
    LONG added = 0;
    {
        Common::CAutoLock record(this);
        added = file_ != INVALID_HANDLE_VALUE ? Add(text) : 0;
    }
    return recordWritten_ ? added : 0;
}

LONG COutputErrorLogIO::WriteLine(const WCHAR* text) {
    if (openCount_ > 0) {
        return file_ != INVALID_HANDLE_VALUE ? Add(text) + Add(OLESTR("\r\n")) : 0;
    }
    LONG added = 0;
    {
        Common::CAutoLock record(this);
        added = WriteLine(text);
    }
    return recordWritten_ ? added : 0;
}

} // namespace Jotter
