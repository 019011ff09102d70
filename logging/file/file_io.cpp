#include "logging/file/file_io.h"

#include "logging/common/lock.h"
#include "logging/file/folder.h"
#include "logging/host_paths.h"
#include "platform/files.h"

namespace Jotter::File {

namespace {

bool Exists(const WideString& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

SYSTEMTIME Now() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return now;
}

ULONGLONG Position(HANDLE file) {
    LONG high = 0;
    const DWORD low = SetFilePointer(file, 0, &high, FILE_CURRENT);
    return (static_cast<ULONGLONG>(static_cast<DWORD>(high)) << 32) | low;
}

} // namespace

// An empty folder (the host's cannot be had) gives no name, and no file is opened.
WideString LogFileName(const WideString& folder, const WCHAR* subject, const SYSTEMTIME& time) {
    if (folder.empty()) {
        return {};
    }
    FixedText<64> stamp;
    stamp << Decimal{time.wYear, 4} << "-" << Decimal{time.wMonth, 2} << "-"
          << Decimal{time.wDay, 2} << " [" << Decimal{time.wHour, 2} << "-"
          << Decimal{time.wMinute, 2} << "-" << Decimal{time.wSecond, 2} << "]";
    const PathParts parts(folder.c_str());
    TextBuilder name;
    name << parts.drive << parts.folder << subject << "-" << stamp.View() << ".log";
    return name.TakeText();
}

WideString NumberedFileName(const WideString& fileName) {
    const PathParts parts(fileName.c_str());
    WideString candidate;
    for (int number = 1; number <= 99; ++number) {
        TextBuilder name;
        name << parts.drive << parts.folder << parts.name << "[" << Decimal{number, 2} << "]"
             << parts.extension;
        candidate = name.TakeText();
        if (!Exists(candidate)) {
            break;
        }
    }
    return candidate;
}

CFileIO::CFileIO(const WCHAR* subject, bool autoflush, const WCHAR* location)
    : CFileIO(subject, autoflush, location, Now(), HostExecutableFolder()) {}

CFileIO::CFileIO(const WCHAR* subject, bool autoflush, const WCHAR* location,
                 const SYSTEMTIME& created, const WideString& hostFolder)
    : file_(INVALID_HANDLE_VALUE), autoflush_(autoflush),
      location_(location != nullptr ? location : OLESTR("")) {
    fileName_ = LogFileName(ResolveFolder(location_, hostFolder),
                            subject != nullptr ? subject : OLESTR(""), created);
}

CFileIO::~CFileIO() {
    if (file_ != INVALID_HANDLE_VALUE) {
        FlushFileBuffers(file_);
        CloseHandle(file_);
    }
}

LONG CFileIO::Lock() {
    return lock_.Lock();
}

LONG CFileIO::Unlock() {
    // Whatever the record gathered reaches the system before its Unlock returns.
    if (lock_.IsHeldByCurrentThread() && file_ != INVALID_HANDLE_VALUE) {
        EndRecord();
    }
    return lock_.Unlock();
}

bool CFileIO::OpenFile() {
    if (file_ != INVALID_HANDLE_VALUE) {
        FlushFileBuffers(file_);
        CloseHandle(file_);
        file_ = INVALID_HANDLE_VALUE;
    }
    if (fileName_.empty()) {
        return false;
    }
    if (Exists(fileName_)) {
        fileName_ = NumberedFileName(fileName_);
    }
    file_ = CreateFileW(fileName_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) {
        return false;
    }
    SetFilePointer(file_, 0, nullptr, FILE_END);
    recordStart_ = Position(file_);
    return true;
}

LONG CFileIO::WriteBytes(const WCHAR* text) {
    if (torn_) {
        return 0;
    }
    char bytes[Common::kAnsiBufferSize];
    const int count = Common::ToAnsi(text, bytes);
    if (!pending_.Add(file_, bytes, static_cast<std::size_t>(count))) {
        torn_ = true;
        return 0;
    }
    recordLength_ += static_cast<ULONGLONG>(count);
    return count;
}

// Nobody else writes the file (it is shared for reading only), so what lies past the
// record's start is this record's.
bool CFileIO::EndRecord() {
    const bool whole = pending_.WriteOut(file_) && !torn_;
    if (whole) {
        recordStart_ += recordLength_;
    } else {
        LONG high = static_cast<LONG>(recordStart_ >> 32);
        SetFilePointer(file_, static_cast<LONG>(recordStart_ & 0xFFFFFFFF), &high, FILE_BEGIN);
        SetEndOfFile(file_);
        torn_ = false;
    }
    recordLength_ = 0;
    return whole;
}

LONG CFileIO::Write(const WCHAR* text) {
    return WriteRecordPart(text, nullptr);
}

LONG CFileIO::WriteLine(const WCHAR* text) {
    return WriteRecordPart(text, OLESTR("\r\n"));
}

// Inside a record the bytes wait for the record's Unlock, which writes the record whole or
// not at all; a lone write is a record of its own and goes out now.
LONG CFileIO::WriteRecordPart(const WCHAR* text, const WCHAR* lineEnd) {
    const bool lone = !lock_.IsHeldByCurrentThread();
    Common::CAutoLock guard(&lock_);
    if (file_ == INVALID_HANDLE_VALUE && !OpenFile()) {
        return -1;
    }
    const LONG written = WriteBytes(text);
    if (lineEnd != nullptr) {
        WriteBytes(lineEnd);
    }
    if (lone && !EndRecord()) {
        return 0;
    }
    return written;
}

LONG CFileIO::Flush() {
    Common::CAutoLock guard(&lock_);
    if (file_ != INVALID_HANDLE_VALUE && autoflush_) {
        EndRecord();
        FlushFileBuffers(file_);
    }
    return 0;
}

} // namespace Jotter::File
