// The error-log file shared by every process that loads the library: open only while a
// record is written, serialised by a named mutex, kept near its size limit.
#pragma once

#include "logging/common/mutex.h"
#include "logging/common/reference.h"
#include "logging/error_log_names.h"
#include "logging/interfaces.h"
#include "logging/text_builder.h"

#include <memory>
#include <string>

namespace Jotter {

// A record runs from the outermost Lock to its Unlock and reaches the file whole or not
// at all: it is given up when the lock cannot be taken within its bound, when the file
// cannot be opened (a sharing violation is retried for about two seconds), or when the
// path is a symbolic link, and a record the system takes only in part is cut off again.
class COutputErrorLogIO final : public Common::CReference<ILogIO> {
public:
    // trimMode false: an oversized file is moved to fileName + ".bak"; true: its oldest
    // lines are cut off.
    COutputErrorLogIO(const WCHAR* fileName, DWORD sizeLimit, bool trimMode);
    ~COutputErrorLogIO() override;

    // Both return the open count after the call.
    LONG Lock() override;
    LONG Unlock() override;
    // Inside a record: the bytes added to it. A lone call is a record of its own and
    // returns the bytes that are in the file afterwards. 0 when the file is not open.
    LONG WriteLine(const WCHAR* text) override;
    LONG Write(const WCHAR* text) override;
    LONG Flush() override { return 0; }

    // Whether the last record put bytes into the file and all of them stayed.
    bool RecordWritten() const { return recordWritten_; }

private:
    void BeginRecord();
    void WriteOut();
    void EndRecord();
    bool OpenFile();
    void CloseFile();
    void StartOnANewLine();
    LONG Add(const WCHAR* text);
    void GiveUp(const char* reason) const;

    WideString fileName_;
    std::unique_ptr<Common::CMutex> mutex_;
    HANDLE file_;
    LONG openCount_ = 0;
    DWORD sizeLimit_;
    bool trimMode_;
    // Bytes written since the last Unlock, which passes them to the system in one piece.
    std::string record_;
    ULONGLONG recordStart_ = 0;
    ULONGLONG fileSize_ = 0;
    // The system took only part of the record: the rest is dropped, and the end cut off.
    bool torn_ = false;
    bool recordWritten_ = false;
};

} // namespace Jotter
