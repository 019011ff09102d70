// FILETIME arithmetic shared by the time functions: a FILETIME is a count of
// 100-nanosecond ticks since 1601-01-01 00:00 UTC.
#pragma once

#include "platform/kernel.h"

#include <optional>

namespace knobset::win32 {

inline constexpr LONGLONG ticks_per_millisecond = 10'000;
inline constexpr LONGLONG ticks_per_second = 10'000'000;
inline constexpr LONGLONG ticks_per_minute = 60 * ticks_per_second;
inline constexpr LONGLONG ticks_per_day = 86'400 * ticks_per_second;
// Ticks from 1601-01-01 to the Unix epoch, 1970-01-01.
inline constexpr LONGLONG unix_epoch_ticks = 116'444'736'000'000'000;

constexpr LONGLONG ticks_of(const FILETIME& time) {
    return static_cast<LONGLONG>((static_cast<ULONGLONG>(time.dwHighDateTime) << 32) |
                                 time.dwLowDateTime);
}

constexpr FILETIME file_time_of(LONGLONG ticks) {
    const auto bits = static_cast<ULONGLONG>(ticks);
    return FILETIME{static_cast<DWORD>(bits), static_cast<DWORD>(bits >> 32)};
}

// Nothing when a field is out of range (the day of the week is not read).
std::optional<LONGLONG> ticks_of(const SYSTEMTIME& time);

// For 0 <= ticks (the range FileTimeToSystemTime accepts).
SYSTEMTIME system_time_of(LONGLONG ticks);

// The current UTC time.
LONGLONG now_ticks();

// Local time minus UTC, in ticks, at the UTC instant `ticks`, by the process's zone rules.
LONGLONG local_offset_at(LONGLONG ticks);

} // namespace knobset::win32
