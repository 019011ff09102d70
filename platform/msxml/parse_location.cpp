#include "parse_location.h"

#include "utf.h"

#include <algorithm>

namespace knobset::msxml {
namespace {

constexpr std::size_t max_source_text_bytes = 1024;

bool is_continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The line that starts at line_start, cut to a bounded length at a character boundary.
std::string_view source_line(std::string_view text, std::size_t line_start) {
    auto line = text.substr(line_start);
    line = line.substr(0, line.find('\n'));
    if (line.size() > max_source_text_bytes) {
        auto cut = max_source_text_bytes;
        // At most three bytes back: a run of stray continuation bytes is cut anywhere.
        for (int back = 0; back < 3 && is_continuation(line[cut]); ++back) {
            --cut;
        }
        line = line.substr(0, cut);
    }
    return line;
}

} // namespace

ParseFailure failure_at(std::string_view text, std::size_t offset, std::u16string reason) {
    ParseFailure result;
    result.code = E_FAIL;
    result.reason = std::move(reason);
    const auto before = text.substr(0, std::min(offset, text.size()));
    const auto newline = before.rfind('\n');
    const auto line_start = newline == std::string_view::npos ? 0 : newline + 1;
    result.line = static_cast<LONG>(std::count(before.begin(), before.end(), '\n') + 1);
    result.line_position = static_cast<LONG>(utf16_length(before.substr(line_start)) + 1);
    result.file_position = static_cast<LONG>(utf16_length(before));
    result.source_text = to_utf16(source_line(text, line_start));
    return result;
}

} // namespace knobset::msxml
