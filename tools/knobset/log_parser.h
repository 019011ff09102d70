// Reads the bytes of one error-log file into entries: records by their header, the three
// banner lines of a process as its start, and everything else as it is. Text is in the
// ANSI code page, lines end in CR LF (LF alone is taken too).
#pragma once

#include "log_entry.h"

#include <string>
#include <string_view>
#include <vector>

namespace knobset::tool {

class LogParser {
public:
    explicit LogParser(std::string log_file) : log_file_(std::move(log_file)) {}

    // The entries in bytes, which continue what was read before; a last line without its
    // line end counts as a line. A banner whose last lines may still come is held back.
    std::vector<LogEntry> read(std::string_view bytes);
    // What was held back, as it is.
    std::vector<LogEntry> finish();
    // The file keeps its lines under a new name (moved to the backup).
    void rename(std::string log_file) { log_file_ = std::move(log_file); }
    // The lines that follow are those of the file begun after the move: a banner that the
    // move cut in two goes on there.
    void begin_file(std::string log_file) {
        log_file_ = std::move(log_file);
        lines_ = 0;
    }

private:
    std::vector<LogEntry> settle(std::vector<LogEntry> entries, bool final);

    std::string log_file_;
    std::size_t lines_ = 0;
    std::vector<LogEntry> held_;
};

} // namespace knobset::tool
