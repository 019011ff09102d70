#include "logging/error_log_banner.h"

#include "logging/common/lock.h"
#include "logging/host_paths.h"
#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/synch.h"
#include "platform/unique_handle.h"

namespace Jotter {

namespace {

// The banner mark: a named mutex per process and file, never waited on; its existence
// says that the banner is in the file. This module's handle is closed when the library
// is unloaded.
knobset::platform::UniqueHandle g_bannerMark;

SYSTEMTIME ProcessStartLocalTime() {
    FILETIME created{}, exited{}, kernel{}, user{}, local{};
    SYSTEMTIME time{};
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user) ||
        !FileTimeToLocalFileTime(&created, &local) || !FileTimeToSystemTime(&local, &time)) {
        GetLocalTime(&time);
    }
    return time;
}

void WriteBanner(ILog& formatter) {
    formatter.BeginBlock();
    const WideString host = HostExecutablePath();
    const SYSTEMTIME started = ProcessStartLocalTime();
    const WideString rule(79, OLESTR('-'));
    formatter.WriteAt(started, rule.c_str());
    formatter.WriteAt(started, host.c_str());
    formatter.WriteAt(started, rule.c_str());
    formatter.EndBlock();
}

} // namespace

void WriteErrorRecord(COutputErrorLogIO& sink, ILog& formatter, const WCHAR* errorLogFileName,
                      const WCHAR* text) {
    bool markedNow = false;
    {
        // The hold is the error log's named mutex, so another module of this process that
        // writes its first record waits here, and then finds the mark.
        Common::CAutoLock hold(&sink);
        if (!g_bannerMark) {
            const WideString name = BannerMarkName(GetCurrentProcessId(), errorLogFileName);
            // Another module of this process may have set it.
            g_bannerMark.Reset(OpenMutexW(SYNCHRONIZE, FALSE, name.c_str()));
            if (!g_bannerMark) {
                WriteBanner(formatter);
                g_bannerMark.Reset(CreateMutexW(nullptr, FALSE, name.c_str()));
                markedNow = true;
            }
        }
        formatter.Write(text);
    }
    if (markedNow && !sink.RecordWritten()) {
        g_bannerMark.Reset();
    }
}

} // namespace Jotter
