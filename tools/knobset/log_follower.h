// Follows an error-log file as its writers move it to the backup and begin a new one:
// the rest of the moved file is read from the backup, then the new file from its start.
#pragma once

#include "log_parser.h"

#include <memory>

namespace knobset::tool {

class LogFollower {
public:
    explicit LogFollower(std::string path);

    // What was written since the last call (the first call: the whole file). After a call
    // that found nothing new, banners held back are given as they are.
    std::vector<LogEntry> poll();

private:
    void read_current(std::vector<LogEntry>& out);
    void take(std::vector<LogEntry>& out, std::vector<LogEntry> entries);

    std::string path_;
    std::string backup_;
    std::uint64_t offset_ = 0;
    std::string fingerprint_; // the first bytes of the file followed, as read so far
    std::unique_ptr<LogParser> parser_;
};

} // namespace knobset::tool
