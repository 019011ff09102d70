// What the error log holds, as a reader sees it: records, process starts (the banner
// each process writes before its first record) and lines that are no record at all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace knobset::tool {

// A record's local time, as the writer's clock gave it (no time zone).
struct LogTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;

    // Orders times; equal times give equal keys.
    std::int64_t key() const;
    // "2024/05/06 12:34:56.789", as the log writes it.
    std::string text() const;
    // "2024-05-06T12:34:56.789".
    std::string iso() const;
};

// Reads a field of a time as it is written: exactly count decimal digits at text[at] into
// value, moving at past them; false, with at where it was, when they are not there.
bool read_time_field(std::string_view text, std::size_t& at, std::size_t count, int& value);

enum class EntryKind { record, process_start, unparsed };

struct LogEntry {
    EntryKind kind = EntryKind::unparsed;
    std::string log_file;      // the file it was read from
    std::size_t log_line = 0;  // where in it the entry starts, from 1
    LogTime time;              // records and process starts
    std::uint32_t process = 0; // process id
    std::uint32_t thread = 0;  // thread id
    // A record's text after its header (line breaks inside it as "\r\n"); a process
    // start's host executable; an unparsed line as it is.
    std::string text;
    // Read from a record's text where it has them.
    std::optional<int> level; // 0 (FTL) to 4 (DBG)
    std::string message;      // without the level tag and the source
    std::string source_file;
    std::optional<long> source_line;
    std::optional<std::uint32_t> hresult;
    std::string hresult_text;
};

// "FTL", "ERR", "WRN", "INF", "DBG".
const char* level_name(int level);
// The level a name (any case) or a digit from 0 to 4 stands for.
std::optional<int> level_from_name(std::string_view name);

} // namespace knobset::tool
