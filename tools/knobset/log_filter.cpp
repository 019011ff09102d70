#include "log_filter.h"

#include "failure.h"
#include "platform/digits.h"

namespace knobset::tool {
namespace {

bool separator(std::string_view text, std::size_t& at, std::string_view allowed) {
    if (at < text.size() && allowed.find(text[at]) != std::string_view::npos) {
        ++at;
        return true;
    }
    return false;
}

// "YYYY-MM-DD" or "YYYY/MM/DD", then optionally " HH:MM" or "THH:MM", ":SS", ".mmm";
// what is left out counts as zero.
std::optional<LogTime> time_from(std::string_view text) {
    LogTime time;
    std::size_t at = 0;
    if (!read_time_field(text, at, 4, time.year) || !separator(text, at, "-/") ||
        !read_time_field(text, at, 2, time.month) || !separator(text, at, "-/") ||
        !read_time_field(text, at, 2, time.day)) {
        return std::nullopt;
    }
    if (at < text.size()) {
        if (!separator(text, at, " T") || !read_time_field(text, at, 2, time.hour) ||
            !separator(text, at, ":") || !read_time_field(text, at, 2, time.minute)) {
            return std::nullopt;
        }
        if (separator(text, at, ":") && !read_time_field(text, at, 2, time.second)) {
            return std::nullopt;
        }
        if (separator(text, at, ".") && !read_time_field(text, at, 3, time.millisecond)) {
            return std::nullopt;
        }
    }
    if (at != text.size() || time.month < 1 || time.month > 12 || time.day < 1 || time.day > 31 ||
        time.hour > 23 || time.minute > 59 || time.second > 59) {
        return std::nullopt;
    }
    return time;
}

std::optional<std::int64_t> time_option(const std::optional<std::string>& value, const char* name) {
    if (!value) {
        return std::nullopt;
    }
    const auto time = time_from(*value);
    if (!time) {
        throw Failure(exit_trouble, std::string(name) + " takes a local time as YYYY-MM-DD[ HH:MM" +
                                        "[:SS[.mmm]]], not " + *value);
    }
    return time->key();
}

// As the log writes it: hexadecimal, "0x" optional.
std::optional<std::uint32_t> process_option(const std::optional<std::string>& value) {
    if (!value) {
        return std::nullopt;
    }
    std::string_view text = *value;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
    }
    const auto process =
        text.size() <= 8 ? platform::ReadDigits(text, platform::Radix::Hex) : std::nullopt;
    if (!process) {
        throw Failure(exit_trouble,
                      "--pid takes a process id in hexadecimal, as the log shows it, not " +
                          *value);
    }
    return static_cast<std::uint32_t>(*process);
}

std::optional<int> level_option(const std::optional<std::string>& value) {
    if (!value) {
        return std::nullopt;
    }
    const auto level = level_from_name(*value);
    if (!level) {
        throw Failure(exit_trouble,
                      "--level takes FTL, ERR, WRN, INF, DBG or 0 to 4, not " + *value);
    }
    return level;
}

} // namespace

bool LogFilter::passes(const LogEntry& entry) const {
    const bool stamped = entry.kind != EntryKind::unparsed;
    if (stamped && process && entry.process != *process) {
        return false;
    }
    if (stamped && since && entry.time.key() < *since) {
        return false;
    }
    if (stamped && until && entry.time.key() > *until) {
        return false;
    }
    if (level && entry.level && *entry.level > *level) {
        return false;
    }
    return !text || entry.text.find(*text) != std::string::npos;
}

LogFilter make_log_filter(const Arguments& arguments) {
    return {process_option(arguments.pid), time_option(arguments.since, "--since"),
            time_option(arguments.until, "--until"), level_option(arguments.level), arguments.grep};
}

} // namespace knobset::tool
