#include "logging/error_log_banner.h"

#include "logging/common/lock.h"
#include "logging/host_paths.h"
#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/synch.h"

namespace Jotter {

namespace {

// The banner mark: a named mutex per process and file, never waited on; its existence
// says that the banner is in the file. This module's handle is closed when the library
// is unloaded.
class CBannerMark {
public:
    ~CBannerMark() { Clear(); }
    bool IsSet() const { return handle_ != nullptr; }
    // Another module of this process may have set it.
    void Find(const WideString& name) { handle_ = OpenMutexW(SYNCHRONIZE, FALSE, name.c_str()); }
    void Set(const WideString& name) { handle_ = CreateMutexW(nullptr, FALSE, name.c_str()); }
    void Clear() {
        if (handle_ != nullptr) {
            CloseHandle(handle_);
            handle_ = nullptr;
        }
    }

private:
    HANDLE handle_ = nullptr;
};
CBannerMark g_bannerMark;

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
        if (!g_bannerMark.IsSet()) {
            const WideString name = BannerMarkName(GetCurrentProcessId(), errorLogFileName);
            g_bannerMark.Find(name);
            if (!g_bannerMark.IsSet()) {
                WriteBanner(formatter);
                g_bannerMark.Set(name);
                markedNow = true;
            }
        }
        formatter.Write(text);
    }
    if (markedNow && !sink.RecordWritten()) {
        g_bannerMark.Clear();
    }
}

} // namespace Jotter
