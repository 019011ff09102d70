#include "logging/output_log_system.h"

#include "logging/common/lock.h"
#include "logging/error_log_banner.h"
#include "logging/error_log_io.h"
#include "platform/crt.h"
#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/synch.h"

#include <atomic>

namespace Jotter {

namespace {

constexpr std::size_t kFormatBuffer = 1024;

struct FormattedText {
    WCHAR text[kFormatBuffer];

    FormattedText(const WCHAR* format, va_list arguments) {
        text[0] = 0;
        _vsnwprintf_s(text, kFormatBuffer, _TRUNCATE, format, arguments);
    }
};

std::atomic<std::uint64_t> nextSerial{1};

// The last formatter a thread wrote through; formatters live as long as their system.
struct KeptThreadLog {
    std::uint64_t system = 0;
    DWORD threadId = 0;
    ILog* log = nullptr;
};

thread_local KeptThreadLog keptThreadLog;

} // namespace

COutputLogSystem::COutputLogSystem(const WCHAR* defaultSubject, ILogSysInfo* configuration,
                                   const WCHAR* errorLogFileName, LONG errorLogSizeLimit,
                                   bool errorLogTrimMode)
    : serial_(nextSerial.fetch_add(1, std::memory_order_relaxed)),
      defaultSubject_(defaultSubject != nullptr ? defaultSubject : OLESTR("")),
      errorLogFileName_(errorLogFileName != nullptr ? errorLogFileName : OLESTR("")),
      errorLogSizeLimit_(errorLogSizeLimit), errorLogTrimMode_(errorLogTrimMode),
      factory_(configuration->GetFactory()), filter_(configuration->GetFilter()) {}

COutputLogSystem::~COutputLogSystem() {
    errorFormatter_ = nullptr;
    errorSink_ = nullptr;
    filter_ = nullptr;
    factory_ = nullptr;
    subjects_.clear();
}

COutputLogSystem::CSubjectEntry* COutputLogSystem::GetSubjectEntry(const WideString& subject) {
    Common::CAutoLock guard(&lock_);
    auto found = subjects_.find(subject);
    if (found != subjects_.end()) {
        return found->second.get();
    }
    auto entry = std::make_unique<CSubjectEntry>();
    entry->subjectName = subject;
    CSubjectEntry* const created = entry.get();
    subjects_.emplace(subject, std::move(entry));
    created->sink = factory_->CreateIO(subject.c_str());
    return created;
}

ILog* COutputLogSystem::GetThreadLog(const WideString& subject) {
    Common::CAutoLock guard(&lock_);
    const DWORD threadId = GetCurrentThreadId();
    CSubjectEntry* const entry = GetSubjectEntry(subject);
    auto found = entry->formatters.find(threadId);
    if (found != entry->formatters.end()) {
        return found->second.get();
    }
    CReferencePtr<ILog> formatter(factory_->CreateLog(threadId, entry->sink.get()));
    if (!formatter) {
        return nullptr;
    }
    // Filed under the id the formatter reports. Should another formatter be filed there
    // already, that one stays and is the answer; the new one goes with this reference.
    const DWORD reported = formatter->GetThreadId();
    return entry->formatters.try_emplace(reported, std::move(formatter)).first->second.get();
}

ILog* COutputLogSystem::DefaultThreadLog() {
    KeptThreadLog& kept = keptThreadLog;
    // The id too: a child process's thread has another id, and so another formatter.
    const DWORD threadId = GetCurrentThreadId();
    if (kept.system == serial_ && kept.threadId == threadId) {
        return kept.log;
    }
    ILog* const log = GetThreadLog(defaultSubject_);
    // Only a formatter filed under this thread is the one the next lookup finds again.
    if (log != nullptr && log->GetThreadId() == threadId) {
        kept = {serial_, threadId, log};
    }
    return log;
}

LONG COutputLogSystem::Printf(const WCHAR* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const FormattedText formatted(format, arguments);
    va_end(arguments);
    return Write(formatted.text);
}

LONG COutputLogSystem::LogPrintf(const WCHAR* subject, LONG level, const WCHAR* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const FormattedText formatted(format, arguments);
    va_end(arguments);
    return LogWrite(subject, level, formatted.text);
}

LONG COutputLogSystem::Write(const WCHAR* text) {
    if (ILog* const formatter = DefaultThreadLog()) {
        formatter->Write(text);
    }
    return 0;
}

LONG COutputLogSystem::LogWrite(const WCHAR* subject, LONG level, const WCHAR* text) {
    if (filter_->IsEnabled(subject, level) == S_OK) {
        Write(text);
    }
    return 0;
}

LONG COutputLogSystem::LogDump(const WCHAR* subject, LONG level, const WCHAR* title,
                               const void* data, ULONG size, ULONG bytesPerLine) {
    if (filter_->IsEnabled(subject, level) == S_OK) {
        Dump(title, data, size, bytesPerLine);
    }
    return 0;
}

LONG COutputLogSystem::ErrorPrintf(LONG number, LONG ignored, const WCHAR* label,
                                   const WCHAR* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const FormattedText formatted(format, arguments);
    va_end(arguments);
    return ErrorWrite(number, ignored, label, formatted.text);
}

LONG COutputLogSystem::ErrorLogPrintf(const WCHAR* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const FormattedText formatted(format, arguments);
    va_end(arguments);
    return WriteErrorLog(formatted.text);
}

LONG COutputLogSystem::ErrorVPrintf(LONG number, LONG ignored, const WCHAR* label,
                                    const WCHAR* format, va_list arguments) {
    const FormattedText formatted(format, arguments);
    return ErrorWrite(number, ignored, label, formatted.text);
}

LONG COutputLogSystem::ErrorWrite(LONG number, LONG, const WCHAR* label, const WCHAR* text) {
    return ErrorLogPrintf(OLESTR("%05d:[%s] %s"), number, label, text);
}

LONG COutputLogSystem::WriteErrorLog(const WCHAR* text) {
    Common::CAutoLock guard(&lock_);
    if (errorLogFileName_.empty()) {
        return 0;
    }
    // One sink and formatter for every record: the names and paths are worked out once.
    if (!errorSink_) {
        errorSink_ = new COutputErrorLogIO(
            errorLogFileName_.c_str(), static_cast<DWORD>(errorLogSizeLimit_), errorLogTrimMode_);
    }
    if (!errorFormatter_) {
        errorFormatter_ = factory_->CreateErrorLog(errorSink_.get());
        if (!errorFormatter_) {
            return 0;
        }
    }
    WriteErrorRecord(*errorSink_.get(), *errorFormatter_.get(), errorLogFileName_.c_str(), text);
    return 0;
}

LONG COutputLogSystem::BeginBlock() {
    ILog* const formatter = DefaultThreadLog();
    return formatter != nullptr ? formatter->BeginBlock() : 0;
}

LONG COutputLogSystem::EndBlock() {
    ILog* const formatter = DefaultThreadLog();
    return formatter != nullptr ? formatter->EndBlock() : 0;
}

} // namespace Jotter
