// Which entries `knobset log` shows. A filter decides only about what it can see: an
// entry without a process or a time (a line that is no record) passes --pid, --since and
// --until, and one without a level passes --level.
#pragma once

#include "arguments.h"
#include "log_entry.h"

namespace knobset::tool {

struct LogFilter {
    std::optional<std::uint32_t> process;
    std::optional<std::int64_t> since; // LogTime keys, both ends included
    std::optional<std::int64_t> until;
    std::optional<int> level; // this level and the more severe ones
    std::optional<std::string> text;

    bool passes(const LogEntry& entry) const;
};

// Throws Failure (exit_trouble) for a value that does not read.
LogFilter make_log_filter(const Arguments& arguments);

} // namespace knobset::tool
