// The error-log file shared by every process that loads the library: open only while a
// record is written, serialised by a named mutex, kept near its size limit.
#pragma once

#include "logging/common/ansi_text.h"
#include "logging/common/mutex.h"
#include "logging/common/reference.h"
#include "logging/interfaces.h"
#include "logging/text_builder.h"

#include <memory>

namespace Jotter {

class COutputErrorLogIO final : public Common::CReference<ILogIO> {
public:
    // trimMode false: an oversized file is moved to fileName + ".bak"; true: its oldest
    // lines are cut off.
    COutputErrorLogIO(const WCHAR* fileName, DWORD sizeLimit, bool trimMode);
    ~COutputErrorLogIO() override;

    // Both return the open count after the call.
    LONG Lock() override;
    LONG Unlock() override;
    // Bytes written; 0 when the file is not open.
    LONG WriteLine(const WCHAR* text) override;
    LONG Write(const WCHAR* text) override;
    LONG Flush() override { return 0; }

private:
    bool OpenFile();
    void CloseFile();
    LONG WriteBytes(const WCHAR* text);

    WideString fileName_;
    std::unique_ptr<Common::CMutex> mutex_;
    HANDLE file_;
    LONG openCount_ = 0;
    DWORD sizeLimit_;
    bool trimMode_;
    Common::CPendingBytes pending_;
};

// "COutputErrorLogIO::" and the file name without folder and extension.
WideString ErrorLogMutexName(const WCHAR* fileName);

} // namespace Jotter
