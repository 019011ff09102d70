// The module's logger and its log statement: the only way the COM side writes to the log.
#pragma once

#include "logging/common/critical_section.h"
#include "logging/output_log_system.h"
#include "logging/text_builder.h"

#include <memory>

namespace Jotter {

class CLogger {
public:
    CLogger(const WCHAR* subject, const WCHAR* configurationName);
    CLogger(const CLogger&) = delete;
    CLogger& operator=(const CLogger&) = delete;

    // Created at the first call from the configuration file beside the host executable
    // ("<configuration name>.applog.xml", else "l4t.applog.xml"); the logger keeps it.
    // Null while the file cannot be read for a reason that may pass.
    COutputLogSystem* GetOutputLogSystem();
    const WideString& Subject() const { return subject_; }

private:
    WideString subject_;
    WideString configurationName_;
    std::unique_ptr<COutputLogSystem> outputSystem_;
    Common::CCriticalSection lock_;
};

// Creates the module logger (subject "Default", configuration "tarn.middle.Knobset") and
// destroys it again, setting g_moduleLogger back to null. The server defines one static
// instance after its module object, so the logger is built last and destroyed first.
class CModuleLogger {
public:
    CModuleLogger();
    ~CModuleLogger();
    CModuleLogger(const CModuleLogger&) = delete;
    CModuleLogger& operator=(const CModuleLogger&) = delete;
};

} // namespace Jotter

// The module's one logger; null when there is none.
extern Jotter::CLogger* g_moduleLogger;

// Appends " {sourceFile,line}" to the message and, if the filter lets the logger's subject
// through at level, writes it as one error-log record.
void WriteStatement(Jotter::CLogger** logger, Jotter::TextBuilder& message, LONG level,
                    const char* sourceFile, LONG line);
