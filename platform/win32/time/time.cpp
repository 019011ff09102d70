// The clock and the conversions between FILETIME and SYSTEMTIME.
#include "file_time.h"

#include <chrono>
#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <unistd.h>

namespace knobset::win32 {
namespace {

using namespace std::chrono;

constexpr sys_days file_time_epoch = sys_days{year{1601} / January / 1};
constexpr WORD last_year = 30827;

} // namespace

std::optional<LONGLONG> ticks_of(const SYSTEMTIME& time) {
    const year_month_day date{year{time.wYear}, month{time.wMonth}, day{time.wDay}};
    if (time.wYear < 1601 || time.wYear > last_year || !date.ok() || time.wHour > 23 ||
        time.wMinute > 59 || time.wSecond > 59 || time.wMilliseconds > 999) {
        return std::nullopt;
    }
    const LONGLONG days_since_epoch = (sys_days{date} - file_time_epoch).count();
    return days_since_epoch * ticks_per_day + time.wHour * 60 * ticks_per_minute +
           time.wMinute * ticks_per_minute + time.wSecond * ticks_per_second +
           time.wMilliseconds * ticks_per_millisecond;
}

SYSTEMTIME system_time_of(LONGLONG ticks) {
    const sys_days date = file_time_epoch + days{ticks / ticks_per_day};
    const year_month_day calendar{date};
    LONGLONG rest = ticks % ticks_per_day;
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(static_cast<int>(calendar.year()));
    time.wMonth = static_cast<WORD>(static_cast<unsigned>(calendar.month()));
    time.wDay = static_cast<WORD>(static_cast<unsigned>(calendar.day()));
    time.wDayOfWeek = static_cast<WORD>(weekday{date}.c_encoding());
    time.wHour = static_cast<WORD>(rest / (60 * ticks_per_minute));
    rest %= 60 * ticks_per_minute;
    time.wMinute = static_cast<WORD>(rest / ticks_per_minute);
    rest %= ticks_per_minute;
    time.wSecond = static_cast<WORD>(rest / ticks_per_second);
    rest %= ticks_per_second;
    time.wMilliseconds = static_cast<WORD>(rest / ticks_per_millisecond);
    return time;
}

LONGLONG now_ticks() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return unix_epoch_ticks + now.tv_sec * ticks_per_second + now.tv_nsec / 100;
}

namespace {

LONGLONG whole_seconds_of(LONGLONG ticks) {
    const LONGLONG since_unix_epoch = ticks - unix_epoch_ticks;
    // Round towards the past so that instants before 1970 fall in the right second.
    LONGLONG seconds = since_unix_epoch / ticks_per_second;
    if (since_unix_epoch % ticks_per_second < 0) {
        --seconds;
    }
    return seconds;
}

std::optional<long> zone_offset_at(LONGLONG seconds) {
    const time_t instant = static_cast<time_t>(seconds);
    tm local{};
    if (localtime_r(&instant, &local) == nullptr) {
        return std::nullopt;
    }
    return local.tm_gmtoff;
}

// TZ without getenv, which compares every entry of the environment on each call. The
// array unchanged, with the same entry last and at TZ's place, has neither gained nor lost
// a TZ nor had TZ replaced; a value edited in place is caught by the caller's comparison.
class TzVariable {
public:
    const char* value() {
        if (!unchanged()) {
            scan();
        }
        return entry_ != nullptr ? entry_ + 3 : nullptr;
    }

private:
    bool unchanged() const {
        char** const array = environ;
        return array != nullptr && array == array_ && array[count_] == nullptr &&
               (count_ == 0 || array[count_ - 1] == last_) &&
               (entry_ == nullptr || array[index_] == entry_);
    }
    void scan() {
        array_ = environ;
        count_ = 0;
        entry_ = nullptr;
        last_ = nullptr;
        if (array_ == nullptr) {
            return;
        }
        for (; array_[count_] != nullptr; ++count_) {
            const char* entry = array_[count_];
            if (entry_ == nullptr && entry[0] == 'T' && entry[1] == 'Z' && entry[2] == '=') {
                entry_ = entry;
                index_ = count_;
            }
            last_ = entry;
        }
    }

    char** array_ = nullptr;
    std::size_t count_ = 0;
    const char* last_ = nullptr;
    const char* entry_ = nullptr;
    std::size_t index_ = 0;
};

// What the C library's zone answers depend on: TZ and the rules tzset last loaded.
struct ZoneKey {
    TzVariable variable;
    std::string tz;
    bool tz_set = false;
    const char* standard_name = nullptr;
    const char* daylight_name = nullptr;
    long standard_offset = 0;

    bool matches_current() {
        const char* value = variable.value();
        return (value != nullptr) == tz_set && (value == nullptr || tz == value) &&
               standard_name == tzname[0] && daylight_name == tzname[1] &&
               standard_offset == timezone;
    }
    void refresh() {
        const char* value = variable.value();
        tz_set = value != nullptr;
        tz.assign(value != nullptr ? value : "");
        standard_name = tzname[0];
        daylight_name = tzname[1];
        standard_offset = timezone;
    }
};

// The zone lookup costs more than the rest of GetLocalTime, and the offset is the same
// for every second of a minute unless that minute holds a change. A window is cached only
// when its first and last second agree, and each thread keeps its own.
constexpr LONGLONG window_seconds = 60;

struct OffsetWindow {
    ZoneKey zone;
    LONGLONG first = 0;
    LONGLONG end = 0; // empty until filled
    long offset = 0;

    std::optional<long> lookup(LONGLONG seconds) {
        if (seconds >= first && seconds < end && zone.matches_current()) {
            return offset;
        }
        const auto at_start = zone_offset_at(seconds);
        if (!at_start) {
            return std::nullopt;
        }
        const auto at_last = zone_offset_at(seconds + window_seconds - 1);
        if (at_last == at_start) {
            zone.refresh();
            first = seconds;
            end = seconds + window_seconds;
            offset = *at_start;
        } else {
            end = first;
        }
        return at_start;
    }
};

thread_local OffsetWindow cached_offset;

} // namespace

LONGLONG local_offset_at(LONGLONG ticks) {
    return cached_offset.lookup(whole_seconds_of(ticks)).value_or(0) * ticks_per_second;
}

} // namespace knobset::win32

using namespace knobset::win32;

extern "C" {

void WINAPI GetSystemTimeAsFileTime(LPFILETIME time) {
    *time = file_time_of(now_ticks());
}

void WINAPI GetSystemTime(LPSYSTEMTIME time) {
    *time = system_time_of(now_ticks());
}

void WINAPI GetLocalTime(LPSYSTEMTIME time) {
    const LONGLONG now = now_ticks();
    *time = system_time_of(now + local_offset_at(now));
}

BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime) {
    const auto ticks = ticks_of(*systemTime);
    if (!ticks) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *fileTime = file_time_of(*ticks);
    return TRUE;
}

BOOL WINAPI FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime) {
    const LONGLONG ticks = ticks_of(*fileTime);
    if (ticks < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *systemTime = system_time_of(ticks);
    return TRUE;
}

} // extern "C"
