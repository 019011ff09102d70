// The hub: the normal channel (records per subject and thread, memory dumps) and the
// error-log channel (one record per call into the shared error-log file).
#pragma once

#include "logging/common/critical_section.h"
#include "logging/common/reference.h"
#include "logging/error_log_names.h"
#include "logging/interfaces.h"
#include "logging/text_builder.h"

#include <cstdarg>
#include <cstdint>
#include <map>
#include <memory>

namespace Jotter {

class COutputErrorLogIO;

class COutputLogSystem final {
public:
    // Takes its own references to the configuration's factory and filter.
    COutputLogSystem(const WCHAR* defaultSubject, ILogSysInfo* configuration,
                     const WCHAR* errorLogFileName, LONG errorLogSizeLimit, bool errorLogTrimMode);
    ~COutputLogSystem();
    COutputLogSystem(const COutputLogSystem&) = delete;
    COutputLogSystem& operator=(const COutputLogSystem&) = delete;

    // Printf-style operations format into 1024 characters and cut what does not fit.
    virtual LONG Printf(const WCHAR* format, ...);
    virtual LONG LogPrintf(const WCHAR* subject, LONG level, const WCHAR* format, ...);
    virtual LONG Write(const WCHAR* text);
    virtual LONG LogWrite(const WCHAR* subject, LONG level, const WCHAR* text);
    virtual HRESULT Dump(const WCHAR* title, const void* data, ULONG size, ULONG bytesPerLine);
    virtual LONG LogDump(const WCHAR* subject, LONG level, const WCHAR* title, const void* data,
                         ULONG size, ULONG bytesPerLine);
    virtual LONG ErrorPrintf(LONG number, LONG ignored, const WCHAR* label, const WCHAR* format,
                             ...);
    virtual LONG ErrorLogPrintf(const WCHAR* format, ...);
    virtual LONG ErrorVPrintf(LONG number, LONG ignored, const WCHAR* label, const WCHAR* format,
                              va_list arguments);
    virtual LONG ErrorWrite(LONG number, LONG ignored, const WCHAR* label, const WCHAR* text);
    virtual LONG WriteErrorLog(const WCHAR* text);
    virtual LONG BeginBlock();
    virtual LONG EndBlock();

    ILogFilter* Filter() const { return filter_.get(); }

private:
    struct CSubjectEntry {
        WideString subjectName;
        CReferencePtr<ILogIO> sink;
        std::map<DWORD, CReferencePtr<ILog>> formatters;
    };

    CSubjectEntry* GetSubjectEntry(const WideString& subject);
    ILog* GetThreadLog(const WideString& subject);
    // The calling thread's formatter of the default subject, kept by the thread once found.
    ILog* DefaultThreadLog();

    // Never reused, so that a thread's kept formatter is not taken for another system's.
    const std::uint64_t serial_;

    Common::CCriticalSection lock_;
    std::map<WideString, std::unique_ptr<CSubjectEntry>> subjects_;
    WideString defaultSubject_;
    WideString errorLogFileName_;
    LONG errorLogSizeLimit_;
    bool errorLogTrimMode_;
    CReferencePtr<COutputErrorLogIO> errorSink_;
    CReferencePtr<ILog> errorFormatter_;
    CReferencePtr<IOutputLogSystemFactory> factory_;
    CReferencePtr<ILogFilter> filter_;
};

} // namespace Jotter
