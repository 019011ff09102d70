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
    : CRecordSink(Answers{-1, false}), autoflush_(autoflush),
      location_(location != nullptr ? location : OLESTR("")) {
    fileName_ = LogFileName(ResolveFolder(location_, hostFolder),
                            subject != nullptr ? subject : OLESTR(""), created);
}

CFileIO::~CFileIO() {
    CloseFile();
}

LONG CFileIO::Lock() {
    return lock_.Lock();
}

LONG CFileIO::Unlock() {
    // Whatever the record gathered reaches the system before its Unlock returns.
    if (lock_.IsHeldByCurrentThread() && file_) {
        EndRecord();
    }
    return lock_.Unlock();
}

void CFileIO::CloseFile() {
    if (file_) {
        FlushFileBuffers(file_.Get());
        file_.Reset();
    }
}

bool CFileIO::OpenFile() {
    CloseFile();
    if (fileName_.empty()) {
        return false;
    }
    if (Exists(fileName_)) {
        fileName_ = NumberedFileName(fileName_);
    }
    return OpenAtEnd(fileName_.c_str(), GENERIC_WRITE,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN);
}

// Nobody else writes the file (it is shared for reading only), so what lies past the
// record's start is this record's.
bool CFileIO::EndRecord() {
    recordWhole_ = WriteOut();
    if (recordWhole_) {
        recordStart_ = fileEnd_;
    } else {
        CutBack();
    }
    return recordWhole_;
}

LONG CFileIO::Flush() {
    Common::CAutoLock guard(&lock_);
    if (file_ && autoflush_) {
        EndRecord();
        FlushFileBuffers(file_.Get());
    }
    return 0;
}

} // namespace Jotter::File
