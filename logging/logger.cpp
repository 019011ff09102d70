#include "logging/logger.h"

#include "logging/common/lock.h"
#include "logging/host_paths.h"
#include "logging/log_sys_info_xml.h"
#include "platform/files.h"
#include "platform/out_of_memory.h"

Jotter::CLogger* g_moduleLogger = nullptr;

namespace Jotter {

namespace {

constexpr LONG kErrorLogSizeLimit = 0xA00000; // 10 MiB

} // namespace

CLogger::CLogger(const WCHAR* subject, const WCHAR* configurationName)
    : subject_(subject != nullptr ? subject : OLESTR("")),
      configurationName_(configurationName != nullptr ? configurationName : OLESTR("")) {}

namespace {

bool FileExists(const WideString& path) {
    return GetFileAttributesW(LongPathForm(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

COutputLogSystem* CLogger::GetOutputLogSystem() {
    Common::CAutoLock guard(&lock_);
    if (outputSystem_) {
        return outputSystem_.get();
    }
    // Without the host's whole folder there is nowhere to look: not the current folder,
    // not the ancestor a cut path would name.
    const WideString folder = FolderOf(HostExecutablePath().c_str());
    WideString configurationFile;
    if (!folder.empty()) {
        configurationFile = folder + configurationName_ + OLESTR(".applog.xml");
        if (!FileExists(configurationFile)) {
            configurationFile = folder + OLESTR("l4t.applog.xml");
            if (!FileExists(configurationFile)) {
                configurationFile.clear();
            }
        }
    }
    CReferencePtr<CLogSysInfoFromXML> configuration(
        new CLogSysInfoFromXML(configurationFile.c_str()));
    // Nothing is kept from a read that may succeed later: the next statement reads again.
    if (configuration->ReadFailedForNow()) {
        return nullptr;
    }
    const WideString errorLogFile =
        configurationFile.empty() ? WideString() : LongPathForm(folder + OLESTR("tarn.log"));
    outputSystem_ = std::make_unique<COutputLogSystem>(
        OLESTR("tarn.debug"), configuration.get(), errorLogFile.c_str(), kErrorLogSizeLimit, false);
    return outputSystem_.get();
}

CModuleLogger::CModuleLogger() {
    // Built during static construction, where nothing may throw: a logger that cannot
    // be made (its names copied included) is no logger, and statements are skipped.
    g_moduleLogger = knobset::platform::IfOutOfMemory(
        [] { return new CLogger(OLESTR("Default"), OLESTR("tarn.middle.Knobset")); },
        []() noexcept -> CLogger* { return nullptr; });
}

CModuleLogger::~CModuleLogger() {
    delete g_moduleLogger;
    g_moduleLogger = nullptr;
}

} // namespace Jotter

void WriteStatement(Jotter::CLogger** logger, Jotter::TextBuilder& message, LONG level,
                    const char* sourceFile, LONG line) {
    if (logger == nullptr || *logger == nullptr) {
        return;
    }
    message << " {" << (sourceFile != nullptr ? sourceFile : "") << "," << Jotter::Decimal{line}
            << "}";
    Jotter::COutputLogSystem* const system = (*logger)->GetOutputLogSystem();
    if (system == nullptr) {
        return;
    }
    if (system->Filter()->IsEnabled((*logger)->Subject().c_str(), level) == S_OK) {
        system->WriteErrorLog(message.Text().c_str());
    }
}
