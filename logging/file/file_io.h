// One log file per subject, opened at the first write and kept open.
#pragma once

#include "logging/common/critical_section.h"
#include "logging/common/record_sink.h"
#include "logging/text_builder.h"

namespace Jotter::File {

class CFileIO final : public Common::CRecordSink<Common::CCriticalSection> {
public:
    CFileIO(const WCHAR* subject, bool autoflush, const WCHAR* location);
    // The same, with the creation time and the host's folder given (for tests).
    CFileIO(const WCHAR* subject, bool autoflush, const WCHAR* location, const SYSTEMTIME& created,
            const WideString& hostFolder);
    ~CFileIO() override;

    LONG Lock() override;
    LONG Unlock() override;
    // Write and WriteLine answer the bytes of the text written (inside a record: taken
    // into it; the line end is not counted), 0 when the system could not take them, or -1
    // when the file cannot be opened. A record the system cannot take whole is cut back
    // off the file.
    LONG Flush() override;

    const WideString& FileName() const { return fileName_; }

private:
    bool InRecord() const override { return lock_.IsHeldByCurrentThread(); }
    bool HasFile() override { return static_cast<bool>(file_) || OpenFile(); }
    bool OpenFile();
    void CloseFile();
    // Writes out the record's bytes; false, and the record cut off, when they fell short.
    bool EndRecord();

    WideString fileName_;
    bool autoflush_;
    WideString location_;
};

// folder + subject + "-YYYY-MM-DD [hh-mm-ss].log"
WideString LogFileName(const WideString& folder, const WCHAR* subject, const SYSTEMTIME& time);
// The first of name[01] to name[99] (before the extension) that does not exist, else [99].
WideString NumberedFileName(const WideString& fileName);

} // namespace Jotter::File
