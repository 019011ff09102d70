// The error-log file shared by every process that loads the library: open only while a
// record is written, serialised by a named mutex, kept near its size limit.
#pragma once

#include "logging/common/mutex.h"
#include "logging/common/record_sink.h"
#include "logging/error_log_names.h"
#include "logging/text_builder.h"

namespace Jotter {

// A record runs from the outermost Lock to its Unlock and reaches the file whole or not
// at all: it is given up when the lock cannot be taken within its bound, when the file
// cannot be opened (a sharing violation is retried for about two seconds), or when the
// path is a symbolic link, and a record the system takes only in part is cut off again.
class COutputErrorLogIO final : public Common::CRecordSink<Common::CMutex> {
public:
    // trimMode false: an oversized file is moved to fileName + ".bak"; true: its oldest
    // lines are cut off.
    COutputErrorLogIO(const WCHAR* fileName, DWORD sizeLimit, bool trimMode);
    ~COutputErrorLogIO() override;

    // Both return the open count after the call.
    LONG Lock() override;
    LONG Unlock() override;
    // Write and WriteLine, inside a record: the bytes added to it. A lone call is a record
    // of its own and returns the bytes that are in the file afterwards. 0 when the file is
    // not open.
    LONG Flush() override { return 0; }

private:
    bool InRecord() const override { return openCount_ > 0; }
    bool HasFile() override { return static_cast<bool>(file_); }
    void BeginRecord();
    void WriteOutPart();
    void EndRecord();
    bool OpenFile();
    void CloseFile();
    void StartOnANewLine();
    void GiveUp(const char* reason) const;

    WideString fileName_;
    LONG openCount_ = 0;
    DWORD sizeLimit_;
    bool trimMode_;
};

} // namespace Jotter
