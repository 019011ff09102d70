// GetProcessTimes for this process: its start from /proc/self/stat (clock ticks after
// boot) placed on the wall clock, and its CPU times from getrusage.
#include "file_time.h"

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

namespace knobset::win32 {
namespace {

// Field 22 of /proc/self/stat, the start in clock ticks after boot. The command name
// (field 2) is in parentheses and may itself contain spaces and parentheses.
std::optional<unsigned long long> start_ticks_after_boot() {
    std::ifstream file("/proc/self/stat");
    std::string line;
    if (!std::getline(file, line)) {
        return std::nullopt;
    }
    const auto name_end = line.rfind(')');
    if (name_end == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream fields(line.substr(name_end + 1));
    std::string field;
    for (int number = 3; number < 22 && fields >> field; ++number) {
    }
    unsigned long long start = 0;
    if (!(fields >> start)) {
        return std::nullopt;
    }
    return start;
}

LONGLONG span_ticks(const timespec& span) {
    return span.tv_sec * ticks_per_second + span.tv_nsec / 100;
}

LONGLONG span_ticks(const timeval& span) {
    return span.tv_sec * ticks_per_second + span.tv_usec * 10;
}

std::optional<LONGLONG> creation_ticks() {
    const auto start = start_ticks_after_boot();
    const long clock_ticks_per_second = sysconf(_SC_CLK_TCK);
    timespec since_boot{}, wall{};
    if (!start || clock_ticks_per_second <= 0 || clock_gettime(CLOCK_BOOTTIME, &since_boot) != 0 ||
        clock_gettime(CLOCK_REALTIME, &wall) != 0) {
        return std::nullopt;
    }
    const LONGLONG boot = unix_epoch_ticks + span_ticks(wall) - span_ticks(since_boot);
    const auto per_second = static_cast<unsigned long long>(clock_ticks_per_second);
    return boot + static_cast<LONGLONG>(*start / per_second) * ticks_per_second +
           static_cast<LONGLONG>(*start % per_second) * ticks_per_second /
               static_cast<LONGLONG>(per_second);
}

} // namespace
} // namespace knobset::win32

using namespace knobset::win32;

extern "C" {

BOOL WINAPI GetProcessTimes(HANDLE process, LPFILETIME creationTime, LPFILETIME exitTime,
                            LPFILETIME kernelTime, LPFILETIME userTime) {
    if (process != GetCurrentProcess()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const auto creation = creation_ticks();
    rusage usage{};
    if (!creation || getrusage(RUSAGE_SELF, &usage) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    *creationTime = file_time_of(*creation);
    // A running process has not exited.
    *exitTime = file_time_of(0);
    *kernelTime = file_time_of(span_ticks(usage.ru_stime));
    *userTime = file_time_of(span_ticks(usage.ru_utime));
    return TRUE;
}

} // extern "C"
