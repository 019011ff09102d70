#include "log_output.h"

#include "escaped.h"
#include "utf8.h"

#include <cstdio>

namespace knobset::tool {
namespace {

std::string hex(std::uint32_t value, int width) {
    char out[16];
    std::snprintf(out, sizeof out, "%0*X", width, static_cast<unsigned>(value));
    return out;
}

std::string indented(const std::string& text) {
    std::string out;
    for (std::size_t at = 0;;) {
        const std::size_t end = text.find("\r\n", at);
        out += text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (end == std::string::npos) {
            return out;
        }
        out += "\n    ";
        at = end + 2;
    }
}

std::string json_text(const std::string& text) {
    return escaped(from_utf8(text), EscapeDialect::json);
}

std::string where(const LogEntry& entry) {
    return ", \"log_file\": " + json_text(entry.log_file) +
           ", \"log_line\": " + std::to_string(entry.log_line) + "}";
}

std::string stamp(const LogEntry& entry) {
    return "\"time\": \"" + entry.time.iso() + "\", \"pid\": " + std::to_string(entry.process) +
           ", \"tid\": " + std::to_string(entry.thread);
}

} // namespace

std::string log_text(const LogEntry& entry) {
    switch (entry.kind) {
    case EntryKind::process_start:
        return "-- " + entry.time.text() + " process " + hex(entry.process, 1) +
               " started: " + entry.text + "\n";
    case EntryKind::record:
        return entry.time.text() + " [" + hex(entry.process, 1) + ":" + hex(entry.thread, 8) +
               "] " + (entry.level ? level_name(*entry.level) : "---") + " " +
               indented(entry.message) +
               (entry.source_line
                    ? " at " + entry.source_file + ":" + std::to_string(*entry.source_line)
                    : std::string()) +
               "\n";
    case EntryKind::unparsed:
        break;
    }
    return entry.text + "\n";
}

std::string log_json(const LogEntry& entry) {
    switch (entry.kind) {
    case EntryKind::process_start:
        return "{\"type\": \"process_start\", " + stamp(entry) +
               ", \"host\": " + json_text(entry.text) + where(entry) + "\n";
    case EntryKind::record:
        return "{\"type\": \"record\", " + stamp(entry) + ", \"level\": " +
               (entry.level ? "\"" + std::string(level_name(*entry.level)) + "\"" : "null") +
               ", \"message\": " + json_text(entry.message) +
               ", \"source_file\": " + (entry.source_line ? json_text(entry.source_file) : "null") +
               ", \"source_line\": " +
               (entry.source_line ? std::to_string(*entry.source_line) : "null") +
               ", \"hresult\": " +
               (entry.hresult ? "\"0x" + hex(*entry.hresult, 8) + "\"" : "null") +
               ", \"hresult_text\": " + (entry.hresult ? json_text(entry.hresult_text) : "null") +
               where(entry) + "\n";
    case EntryKind::unparsed:
        break;
    }
    return "{\"type\": \"unparsed\", \"text\": " + json_text(entry.text) + where(entry) + "\n";
}

} // namespace knobset::tool
