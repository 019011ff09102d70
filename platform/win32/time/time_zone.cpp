// Conversions from UTC to local time: by the process's own zone, or by the rules of a
// given TIME_ZONE_INFORMATION.
#include "file_time.h"

#include <chrono>

namespace knobset::win32 {
namespace {

using namespace std::chrono;

// The instant a zone's rule takes effect in `year`, as a local tick count. A rule with
// no year is "the wDay-th wDayOfWeek of wMonth", where 5 means the last one.
std::optional<LONGLONG> transition_in(const SYSTEMTIME& rule, int year_number) {
    SYSTEMTIME date = rule;
    date.wYear = static_cast<WORD>(year_number);
    if (rule.wYear == 0) {
        const weekday wanted{rule.wDayOfWeek};
        const unsigned occurrence = rule.wDay < 1 ? 1 : rule.wDay > 5 ? 5 : rule.wDay;
        const year_month month_of_year{year{year_number}, month{rule.wMonth}};
        if (!month_of_year.ok() || !wanted.ok()) {
            return std::nullopt;
        }
        const sys_days first{month_of_year / 1};
        auto day_number =
            static_cast<unsigned>(1 + (wanted - weekday{first}).count()) + (occurrence - 1) * 7;
        const auto month_length = static_cast<unsigned>((month_of_year / last).day());
        while (day_number > month_length) {
            day_number -= 7;
        }
        date.wDay = static_cast<WORD>(day_number);
    }
    return ticks_of(date);
}

// Minutes to add to local time to get UTC, at the UTC instant `utc`.
std::optional<LONG> bias_at(const TIME_ZONE_INFORMATION& zone, LONGLONG utc) {
    if (zone.StandardDate.wMonth == 0 || zone.DaylightDate.wMonth == 0) {
        return zone.Bias;
    }
    const LONG standardBias = zone.Bias + zone.StandardBias;
    const LONG daylightBias = zone.Bias + zone.DaylightBias;
    const int local_year = system_time_of(utc - standardBias * ticks_per_minute).wYear;
    const auto daylight_local = transition_in(zone.DaylightDate, local_year);
    const auto standard_local = transition_in(zone.StandardDate, local_year);
    if (!daylight_local || !standard_local) {
        return std::nullopt;
    }
    // Daylight time begins in standard time and ends in daylight time.
    const LONGLONG daylight_starts = *daylight_local + standardBias * ticks_per_minute;
    const LONGLONG daylight_ends = *standard_local + daylightBias * ticks_per_minute;
    const bool in_daylight = daylight_starts < daylight_ends
                                 ? utc >= daylight_starts && utc < daylight_ends
                                 : utc >= daylight_starts || utc < daylight_ends;
    return in_daylight ? daylightBias : standardBias;
}

} // namespace
} // namespace knobset::win32

using namespace knobset::win32;

extern "C" {

// As on Windows, the offset in force now applies, whatever the date being converted.
BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime) {
    const LONGLONG local = ticks_of(*fileTime) + local_offset_at(now_ticks());
    if (ticks_of(*fileTime) < 0 || local < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *localFileTime = file_time_of(local);
    return TRUE;
}

BOOL WINAPI SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* zone,
                                            const SYSTEMTIME* universalTime,
                                            LPSYSTEMTIME localTime) {
    const auto utc = ticks_of(*universalTime);
    std::optional<LONGLONG> offset;
    if (utc && zone == nullptr) {
        offset = local_offset_at(*utc);
    } else if (utc) {
        if (const auto bias = bias_at(*zone, *utc)) {
            offset = -*bias * ticks_per_minute;
        }
    }
    const LONGLONG local = offset ? *utc + *offset : -1;
    if (local < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *localTime = system_time_of(local);
    return TRUE;
}

} // extern "C"
