// Entries of the error log as `knobset log` prints them: one line each (a record's own
// line breaks kept, the lines after the first indented), or one JSON object each.
#pragma once

#include "log_entry.h"

#include <string>

namespace knobset::tool {

// "2024/05/06 12:34:56.789 [5E8:00001A2C] ERR MESSAGE at SOURCE:LINE" for a record,
// "-- 2024/05/06 12:34:50.000 process 5E8 started: HOST" for a process start, and a
// line that is no record as it is.
std::string log_text(const LogEntry& entry);
std::string log_json(const LogEntry& entry);

} // namespace knobset::tool
