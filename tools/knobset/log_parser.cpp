#include "log_parser.h"

#include "platform/digits.h"
#include "platform/text.h"
#include "utf8.h"

#include <algorithm>

namespace knobset::tool {
namespace {

// What a writer puts before the text: "[2024/05/06 12:34:56.789][5E8][00001A2C] ".
struct Header {
    LogTime time;
    std::uint32_t process = 0;
    std::uint32_t thread = 0;
    std::size_t end = 0;
};

class Scanner {
public:
    Scanner(std::string_view text, std::size_t at) : text_(text), at_(at) {}

    bool literal(char c) {
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool decimal(std::size_t count, int& value) {
        return read_time_field(text_, at_, count, value);
    }
    // One to eight hexadecimal digits.
    bool hex(std::uint32_t& value) {
        value = 0;
        std::size_t digits = 0;
        for (; at_ < text_.size() && digits < 9; ++at_, ++digits) {
            const auto digit = platform::DigitValue(text_[at_], platform::Radix::Hex);
            if (!digit) {
                break;
            }
            value = value * 16 + *digit;
        }
        return digits >= 1 && digits <= 8;
    }
    std::size_t at() const { return at_; }

private:
    std::string_view text_;
    std::size_t at_;
};

std::optional<Header> header_at(std::string_view line, std::size_t at) {
    Scanner scan(line, at);
    Header header;
    LogTime& t = header.time;
    const bool matched = scan.literal('[') && scan.decimal(4, t.year) && scan.literal('/') &&
                         scan.decimal(2, t.month) && scan.literal('/') && scan.decimal(2, t.day) &&
                         scan.literal(' ') && scan.decimal(2, t.hour) && scan.literal(':') &&
                         scan.decimal(2, t.minute) && scan.literal(':') &&
                         scan.decimal(2, t.second) && scan.literal('.') &&
                         scan.decimal(3, t.millisecond) && scan.literal(']') && scan.literal('[') &&
                         scan.hex(header.process) && scan.literal(']') && scan.literal('[') &&
                         scan.hex(header.thread) && scan.literal(']') && scan.literal(' ');
    if (!matched) {
        return std::nullopt;
    }
    header.end = scan.at();
    return header;
}

// A piece of a line: a record's header and text, or text without a header.
struct Piece {
    std::optional<Header> header;
    std::string text;
    std::size_t line;
};

// A line cut where a header starts inside it: a writer that died in the middle of a
// record leaves its line open, and the next record begins right after it.
void cut(const std::string& line, std::size_t number, std::vector<Piece>& pieces) {
    std::size_t start = 0;
    std::optional<Header> header = header_at(line, 0);
    for (std::size_t at = line.find('[', 1); at != std::string::npos; at = line.find('[', at + 1)) {
        if (std::optional<Header> next = header_at(line, at)) {
            const std::size_t from = header ? header->end : start;
            pieces.push_back({header, line.substr(from, at - from), number});
            start = at;
            header = next;
            at = next->end - 1;
        }
    }
    const std::size_t from = header ? header->end : start;
    pieces.push_back({header, line.substr(from), number});
}

std::string from_ansi(std::string_view bytes) {
    if (bytes.empty()) {
        return {};
    }
    const int size = static_cast<int>(bytes.size());
    const int length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
    Wide wide(static_cast<std::size_t>(std::max(length, 0)), WCHAR());
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, wide.data(), length);
    return to_utf8(wide);
}

// " {FILE,LINE}" at the end of text, as the log statement appends it: where it starts.
std::optional<std::size_t> source_suffix(std::string_view text, std::string& file, long& line) {
    if (text.empty() || text.back() != '}') {
        return std::nullopt;
    }
    const std::size_t open = text.rfind(" {");
    const std::size_t comma = text.rfind(',');
    if (open == std::string_view::npos || comma == std::string_view::npos || comma < open) {
        return std::nullopt;
    }
    const std::string_view digits = text.substr(comma + 1, text.size() - comma - 2);
    const bool negative = !digits.empty() && digits.front() == '-';
    const std::string_view magnitude = digits.substr(negative ? 1 : 0);
    const auto value = magnitude.size() <= 10
                           ? platform::ReadDigits(magnitude, platform::Radix::Decimal)
                           : std::nullopt;
    if (!value) {
        return std::nullopt;
    }
    line = negative ? -static_cast<long>(*value) : static_cast<long>(*value);
    file = std::string(text.substr(open + 2, comma - open - 2));
    return open;
}

bool has_source(const std::string& text) {
    std::string file;
    long line = 0;
    return source_suffix(text, file, line).has_value();
}

// The level tag, the source, and the HRESULT with its text ("(0x80070057:text)").
void read_fields(LogEntry& entry) {
    std::string_view message = entry.text;
    if (message.size() >= 6 && message[0] == '[' && message[4] == ']' && message[5] == ' ') {
        if (const auto level = level_from_name(message.substr(1, 3));
            level && message.substr(1, 3) == level_name(*level)) {
            entry.level = level;
            message.remove_prefix(6);
        }
    }
    long line = 0;
    if (const auto open = source_suffix(message, entry.source_file, line)) {
        entry.source_line = line;
        message = message.substr(0, *open);
    }
    entry.message = std::string(message);
    for (std::size_t at = message.find("(0x"); at != std::string_view::npos;
         at = message.find("(0x", at + 1)) {
        Scanner scan(message, at + 3);
        std::uint32_t code = 0;
        if (scan.hex(code) && scan.literal(':')) {
            std::string_view text = message.substr(scan.at());
            const std::size_t source = text.find("<Src=");
            if (source != std::string_view::npos) {
                text = text.substr(0, source);
            } else if (!text.empty() && text.back() == ')') {
                text.remove_suffix(1);
            }
            entry.hresult = code;
            entry.hresult_text = std::string(text);
            return;
        }
    }
}

LogEntry record(const std::string& file, const Piece& piece) {
    LogEntry entry;
    entry.kind = EntryKind::record;
    entry.log_file = file;
    entry.log_line = piece.line;
    entry.time = piece.header->time;
    entry.process = piece.header->process;
    entry.thread = piece.header->thread;
    entry.text = piece.text;
    return entry;
}

LogEntry unparsed(const std::string& file, const Piece& piece) {
    LogEntry entry;
    entry.log_file = file;
    entry.log_line = piece.line;
    entry.text = piece.text;
    return entry;
}

// A record whose text has no source yet may go on over the next lines (a description
// with line breaks in it) up to the line that ends with its source; lines that lead to
// no source are no part of it.
std::vector<LogEntry> entries_of(const std::string& file, const std::vector<Piece>& pieces) {
    std::vector<LogEntry> entries;
    for (std::size_t i = 0; i < pieces.size();) {
        if (!pieces[i].header) {
            entries.push_back(unparsed(file, pieces[i++]));
            continue;
        }
        LogEntry entry = record(file, pieces[i++]);
        if (!has_source(entry.text)) {
            std::string joined = entry.text;
            for (std::size_t k = i; k < pieces.size() && !pieces[k].header; ++k) {
                joined += "\r\n" + pieces[k].text;
                if (has_source(joined)) {
                    entry.text = joined;
                    i = k + 1;
                    break;
                }
            }
        }
        read_fields(entry);
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool is_rule(const LogEntry& entry) {
    return entry.kind == EntryKind::record && entry.text == std::string(79, '-');
}

bool same_stamp(const LogEntry& a, const LogEntry& b) {
    return b.kind == EntryKind::record && a.time.key() == b.time.key() && a.thread == b.thread;
}

// The next record of the same process after position from; entries.size() when none.
std::size_t next_of_process(const std::vector<LogEntry>& entries, std::size_t from,
                            std::uint32_t process) {
    for (std::size_t i = from + 1; i < entries.size(); ++i) {
        if (entries[i].kind == EntryKind::record && entries[i].process == process) {
            return i;
        }
    }
    return entries.size();
}

} // namespace

std::vector<LogEntry> LogParser::read(std::string_view bytes) {
    std::vector<Piece> pieces;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        cut(from_ansi(line), ++lines_, pieces);
    }
    std::vector<LogEntry> entries = std::move(held_);
    held_.clear();
    for (LogEntry& entry : entries_of(log_file_, pieces)) {
        entries.push_back(std::move(entry));
    }
    return settle(std::move(entries), false);
}

std::vector<LogEntry> LogParser::finish() {
    return settle(std::move(held_), true);
}

// Turns each banner (a rule, the host executable, a rule, one process, one stamp) into
// a process start. Other processes may write between its lines.
std::vector<LogEntry> LogParser::settle(std::vector<LogEntry> entries, bool final) {
    std::vector<bool> taken(entries.size(), false);
    std::size_t hold = entries.size();
    for (std::size_t i = 0; i < entries.size() && hold == entries.size(); ++i) {
        if (taken[i] || !is_rule(entries[i])) {
            continue;
        }
        const std::uint32_t process = entries[i].process;
        const std::size_t host = next_of_process(entries, i, process);
        const std::size_t closing =
            host < entries.size() ? next_of_process(entries, host, process) : entries.size();
        if (closing == entries.size()) {
            const bool may_come =
                host == entries.size() ||
                (same_stamp(entries[i], entries[host]) && !is_rule(entries[host]));
            if (!final && may_come) {
                hold = i;
            }
            continue;
        }
        if (same_stamp(entries[i], entries[host]) && !is_rule(entries[host]) &&
            same_stamp(entries[i], entries[closing]) && is_rule(entries[closing])) {
            LogEntry& start = entries[i];
            start.kind = EntryKind::process_start;
            start.text = entries[host].text;
            start.level.reset();
            start.message = start.text;
            taken[host] = taken[closing] = true;
        }
    }
    std::vector<LogEntry> settled;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (taken[i]) {
            continue;
        }
        (i >= hold ? held_ : settled).push_back(std::move(entries[i]));
    }
    return settled;
}

} // namespace knobset::tool
