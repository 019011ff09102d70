// Follows an error-log file as its writers move it to the backup and begin a new one:
// the rest of the moved file is read from the backup, then the new file from its start.
#pragma once

#include "log_parser.h"

namespace knobset::tool {

class LogFollower {
public:
    // with_backup: the first look reads the backup whole before the file.
    LogFollower(std::string path, bool with_backup);

    // What was written since the last call (the first call: the whole file). After a call
    // that found nothing new, banners held back are given as they are.
    std::vector<LogEntry> poll();

private:
    bool following() const { return offset_ > 0 || !fingerprint_.empty(); }
    void read_backup(std::vector<LogEntry>& out);
    void read_current(std::vector<LogEntry>& out);

    std::string path_;
    std::string backup_;
    bool first_ = true;
    bool with_backup_;
    std::uint64_t offset_ = 0;
    std::string fingerprint_;        // the first bytes of the file followed, as read so far
    std::string backup_fingerprint_; // those of the backup at the last look
    LogParser parser_;
};

} // namespace knobset::tool
