// Two passes over the UTF-16: the first checks every character and counts the UTF-8
// bytes, the second writes them into a buffer of exactly that size.
#include "parser_buffer.h"

#include <pugixml.hpp>

#include <bit>
#include <cstdint>
#include <cstring>
#include <new>

namespace knobset::msxml {
namespace {

bool is_high_surrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Every high surrogate followed by a low one, and no low one alone.
bool surrogates_paired(std::u16string_view units) {
    for (std::size_t at = 0; at < units.size(); ++at) {
        if (is_high_surrogate(units[at])) {
            if (at + 1 == units.size() || !is_low_surrogate(units[at + 1])) {
                return false;
            }
            ++at;
        } else if (is_low_surrogate(units[at])) {
            return false;
        }
    }
    return true;
}

// The UTF-8 length of the text; 0 when a character is not allowed in XML (tab, line
// feed and carriage return are the only controls; no U+FFFE, U+FFFF or lone surrogate).
// The main loop has no branch and works on unsigned values, so that the compiler can
// take many units a step.
std::size_t checked_utf8_length(std::u16string_view units) {
    std::size_t bytes = units.size();
    unsigned disallowed = 0;
    unsigned surrogates = 0;
    for (const unsigned unit : units) {
        // A pair counts 3 + 1: four bytes.
        bytes += (unit >= 0x80u) + (unit >= 0x800u) - 2u * ((unit - 0xDC00u) < 0x400u);
        disallowed |=
            ((unit < 0x20u) & (unit != 0x9u) & (unit != 0xAu) & (unit != 0xDu)) | (unit >= 0xFFFEu);
        surrogates |= (unit - 0xD800u) < 0x800u;
    }
    if (disallowed || (surrogates && !surrogates_paired(units))) {
        return 0;
    }
    return bytes;
}

// Four units in one word: the writer takes 16 at a time when all are ASCII, as most of
// a document is, and packs their low bytes without a loop over the units.
constexpr std::size_t words = 4;
constexpr std::size_t block = 4 * words;
constexpr std::uint64_t non_ascii_bits = 0xFF80FF80FF80FF80u;

// The low bytes of the four units of word, in memory order (little-endian words).
std::uint32_t packed_low_bytes(std::uint64_t word) {
    word = (word | (word >> 8)) & 0x0000FFFF0000FFFFu;
    return static_cast<std::uint32_t>(word | (word >> 16));
}

// Writes a block of ASCII units as bytes; false, writing nothing, when one is not ASCII.
bool write_ascii_block(const char16_t* in, char* out) {
    if constexpr (std::endian::native != std::endian::little) {
        return false;
    }
    std::uint64_t word[words];
    std::memcpy(word, in, sizeof word);
    if (((word[0] | word[1] | word[2] | word[3]) & non_ascii_bits) != 0) {
        return false;
    }
    for (std::size_t i = 0; i < words; ++i) {
        const std::uint32_t bytes = packed_low_bytes(word[i]);
        std::memcpy(out + 4 * i, &bytes, sizeof bytes);
    }
    return true;
}

// Writes text, already checked, as UTF-8.
void write_utf8(std::u16string_view units, char* out) {
    const char16_t* in = units.data();
    for (std::size_t at = 0; at < units.size(); ++at) {
        if (at + block <= units.size() && write_ascii_block(in + at, out)) {
            out += block;
            at += block - 1;
            continue;
        }
        const char32_t unit = in[at];
        if (unit < 0x80) {
            *out++ = static_cast<char>(unit);
        } else if (unit < 0x800) {
            *out++ = static_cast<char>(0xC0 | (unit >> 6));
            *out++ = static_cast<char>(0x80 | (unit & 0x3F));
        } else if (is_high_surrogate(static_cast<char16_t>(unit))) {
            const char32_t value = 0x10000 + ((unit - 0xD800) << 10) + (in[++at] - 0xDC00);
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
