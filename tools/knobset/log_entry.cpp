#include "log_entry.h"

#include "platform/ascii_case.h"
#include "platform/digits.h"

#include <cstdio>

namespace knobset::tool {
namespace {

constexpr const char* level_names[] = {"FTL", "ERR", "WRN", "INF", "DBG"};

} // namespace

bool read_time_field(std::string_view text, std::size_t& at, std::size_t count, int& value) {
    const auto read = at + count <= text.size()
                          ? platform::ReadDigits(text.substr(at, count), platform::Radix::Decimal)
                          : std::nullopt;
    if (!read) {
        return false;
    }
    value = static_cast<int>(*read);
    at += count;
    return true;
}

std::int64_t LogTime::key() const {
    std::int64_t key = year;
    for (const auto& [part, range] : {std::pair{month, 13},
                                      {day, 32},
                                      {hour, 24},
                                      {minute, 60},
                                      {second, 61},
                                      {millisecond, 1000}}) {
        key = key * range + part;
    }
    return key;
}

std::string LogTime::text() const {
    char out[32];
    std::snprintf(out, sizeof out, "%04d/%02d/%02d %02d:%02d:%02d.%03d", year, month, day, hour,
                  minute, second, millisecond);
    return out;
}

std::string LogTime::iso() const {
    char out[32];
    std::snprintf(out, sizeof out, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", year, month, day, hour,
                  minute, second, millisecond);
    return out;
}

const char* level_name(int level) {
    return level >= 0 && level < 5 ? level_names[level] : "";
}

std::optional<int> level_from_name(std::string_view name) {
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '4') {
        return name[0] - '0';
    }
    for (int level = 0; level < 5; ++level) {
        if (platform::EqualsIgnoringAsciiCase(std::string_view(level_names[level]), name)) {
            return level;
        }
    }
    return std::nullopt;
}

} // namespace knobset::tool
