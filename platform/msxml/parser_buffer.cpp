// Two passes over the UTF-16: the first checks every character and counts the UTF-8
// bytes, the second writes them into a buffer of exactly that size.
#include "parser_buffer.h"

#include <pugixml.hpp>

#include <new>

namespace knobset::msxml {
namespace {

bool is_high_surrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Units at a time that the passes take in one step when all of them are printable
// ASCII, as most of a document is.
constexpr std::size_t block = 16;

bool is_plain_block(const char16_t* units) {
    bool plain = true;
    for (std::size_t i = 0; i < block; ++i) {
        plain &= units[i] >= 0x20 && units[i] < 0x80;
    }
    return plain;
}

// The UTF-8 length of the text; 0 when a character is not allowed in XML (tab, line
// feed and carriage return are the only controls; no U+FFFE, U+FFFF or lone surrogate).
std::size_t checked_utf8_length(std::u16string_view units) {
    std::size_t bytes = 0;
    for (std::size_t at = 0; at < units.size(); ++at) {
        if (at + block <= units.size() && is_plain_block(units.data() + at)) {
            bytes += block;
            at += block - 1;
            continue;
        }
        const char16_t unit = units[at];
        if (unit >= 0x20 && unit < 0x80) {
            ++bytes;
        } else if (unit < 0x20) {
            if (unit != 0x9 && unit != 0xA && unit != 0xD) {
                return 0;
            }
            ++bytes;
        } else if (unit < 0x800) {
            bytes += 2;
        } else if (is_high_surrogate(unit)) {
            if (at + 1 == units.size() || !is_low_surrogate(units[at + 1])) {
                return 0;
            }
            ++at;
            bytes += 4;
        } else if (is_low_surrogate(unit) || unit >= 0xFFFE) {
            return 0;
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

// Writes text, already checked, as UTF-8.
void write_utf8(std::u16string_view units, char* out) {
    for (std::size_t at = 0; at < units.size(); ++at) {
        if (at + block <= units.size() && is_plain_block(units.data() + at)) {
            for (std::size_t i = 0; i < block; ++i) {
                out[i] = static_cast<char>(units[at + i]);
            }
            out += block;
            at += block - 1;
            continue;
        }
        const char32_t unit = units[at];
        if (unit < 0x80) {
            *out++ = static_cast<char>(unit);
        } else if (unit < 0x800) {
            *out++ = static_cast<char>(0xC0 | (unit >> 6));
            *out++ = static_cast<char>(0x80 | (unit & 0x3F));
        } else if (is_high_surrogate(static_cast<char16_t>(unit))) {
            const char32_t value = 0x10000 + ((unit - 0xD800) << 10) + (units[++at] - 0xDC00);
            *out++ = static_cast<char>(0xF0 | (value >> 18));
            *out++ = static_cast<char>(0x80 | ((value >> 12) & 0x3F));
            *out++ = static_cast<char>(0x80 | ((value >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (value & 0x3F));
        } else {
            *out++ = static_cast<char>(0xE0 | (unit >> 12));
            *out++ = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
}

} // namespace

void ParserMemoryRelease::operator()(char* buffer) const noexcept {
    pugi::get_memory_deallocation_function()(buffer);
}

ParserBuffer utf8_parser_buffer(std::u16string_view units) {
    ParserBuffer buffer;
    const std::size_t size = checked_utf8_length(units);
    if (size == 0) {
        return buffer;
    }
    buffer.data.reset(static_cast<char*>(pugi::get_memory_allocation_function()(size)));
    if (!buffer.data) {
        throw std::bad_alloc();
    }
    write_utf8(units, buffer.data.get());
    buffer.size = size;
    return buffer;
}

} // namespace knobset::msxml
