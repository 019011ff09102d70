#include "logging/error_log_io.h"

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

const WCHAR* OrEmpty(const WCHAR* text) {
    return text != nullptr ? text : OLESTR("");
}

} // namespace

COutputErrorLogIO::COutputErrorLogIO(const WCHAR* fileName, DWORD sizeLimit, bool trimMode)
    : CRecordSink(Answers{0, true}, ErrorLogMutexName(OrEmpty(fileName))),
      fileName_(OrEmpty(fileName)), sizeLimit_(sizeLimit), trimMode_(trimMode) {}

COutputErrorLogIO::~COutputErrorLogIO() {
    if (openCount_ > 0) {
        openCount_ = 0;
        WriteOutPart();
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
    WriteOutPart();
    if (--openCount_ == 0) {
        EndRecord();
    }
    return openCount_;
}

void COutputErrorLogIO::BeginRecord() {
    record_.Clear();
    recordWhole_ = false;
    torn_ = false;
    if (fileName_.empty()) {
        return;
    }
    if (lock_.Lock() == 0) {
        GiveUp(lock_.Failure() == WAIT_TIMEOUT
                   ? "another writer has held the error log's lock for ten seconds"
                   : "the error log's lock cannot be taken");
        return;
    }
    if (OpenFile() && lock_.Abandoned()) {
        StartOnANewLine();
    }
}

// Once a part fell short the rest of the record is dropped, and the end cut off.
void COutputErrorLogIO::WriteOutPart() {
    if (file_ && !record_.Empty() && !torn_) {
        recordWhole_ = WriteOut();
    }
    record_.Clear();
}

void COutputErrorLogIO::EndRecord() {
    if (file_ && torn_) {
        // No torn record stays behind (a full disk, a file size limit).
        CutBack();
        recordWhole_ = false;
    }
    CloseFile();
    lock_.Unlock();
}

bool COutputErrorLogIO::OpenFile() {
    auto pause = std::chrono::milliseconds(1);
    const auto deadline = std::chrono::steady_clock::now() + kSharingPatience;
    // Opened with FILE_FLAG_OPEN_REPARSE_POINT, a link is the file itself: its attributes
    // come with the open file's size, at no second look-up of the path.
    BY_HANDLE_FILE_INFORMATION information{};
    while (
        !OpenAtEnd(fileName_.c_str(), GENERIC_READ | GENERIC_WRITE,
                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT,
                   &information)) {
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
    // Records never go through a link: its target may be any file of the user.
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        file_.Reset();
        GiveUp("the error log is a symbolic link");
        return false;
    }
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
                       Seek(-2, FILE_END) == static_cast<LONGLONG>(recordStart_ - 2) &&
                       ReadFile(file_.Get(), last, 2, &read, nullptr) && read == 2 &&
                       last[0] == '\r' && last[1] == '\n';
    if (!ended) {
        record_.Append("\r\n", 2);
    }
}

void COutputErrorLogIO::CloseFile() {
    if (!file_) {
        return;
    }
    const bool oversized = fileEnd_ > sizeLimit_;
    if (oversized && trimMode_) {
        TrimOldestLines(file_.Get(), fileEnd_, sizeLimit_);
    }
    file_.Reset();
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

} // namespace Jotter
