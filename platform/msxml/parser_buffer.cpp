// Most documents are ASCII, so the text is first written one byte per unit into a buffer
// of that size, a block of 16 units a step, and checked on the way. From the first block
// that holds more than ASCII, the rest is checked and counted in a pass of its own, the
// buffer taken again at its exact size, and the rest written into it.
#include "parser_buffer.h"

#include <pugixml.hpp>

#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace knobset::msxml {
namespace {

using Memory = std::unique_ptr<char, ParserMemoryRelease>;

Memory allocate(std::size_t size) {
    Memory memory(static_cast<char*>(pugi::get_memory_allocation_function()(size)));
    if (!memory) {
        throw std::bad_alloc();
    }
    return memory;
}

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
std::size_t checked_utf8_length(std::u16string_view units, bool& has_ampersand) {
    std::size_t bytes = units.size();
    unsigned disallowed = 0;
    unsigned surrogates = 0;
    unsigned ampersands = 0;
    for (const unsigned unit : units) {
        // A pair counts 3 + 1: four bytes.
        bytes += (unit >= 0x80u) + (unit >= 0x800u) - 2u * ((unit - 0xDC00u) < 0x400u);
        disallowed |=
            ((unit < 0x20u) & (unit != 0x9u) & (unit != 0xAu) & (unit != 0xDu)) | (unit >= 0xFFFEu);
        surrogates |= (unit - 0xD800u) < 0x800u;
        ampersands |= unit == u'&';
    }
    if (disallowed || (surrogates && !surrogates_paired(units))) {
        return 0;
    }
    has_ampersand = has_ampersand || ampersands;
    return bytes;
}

constexpr std::size_t block = 16;

#if defined(__SSE2__)

// The block's units as bytes, when all are ASCII.
bool ascii_bytes(const char16_t* in, __m128i& bytes) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + block / 2));
    const __m128i above_ascii = _mm_and_si128(_mm_or_si128(low, high), _mm_set1_epi16(-0x80));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(above_ascii, _mm_setzero_si128())) != 0xFFFF) {
        return false;
    }
    bytes = _mm_packus_epi16(low, high);
    return true;
}

// Writes a block of ASCII units as bytes; false, writing nothing, when one is not ASCII.
bool write_ascii_block(const char16_t* in, char* out) {
    __m128i bytes;
    if (!ascii_bytes(in, bytes)) {
        return false;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
    return true;
}

// What the blocks written so far hold: a control XML does not allow, an '&'. Kept as
// masks and looked at once, at the end.
class BlockChecks {
public:
    // As write_ascii_block, and notes what the block holds.
    bool write(const char16_t* in, char* out) {
        __m128i bytes;
        if (!ascii_bytes(in, bytes)) {
            return false;
        }
        const __m128i allowed =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t')),
                                      _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))),
                         _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')));
        const __m128i controls = _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20));
        disallowed_ = _mm_or_si128(disallowed_, _mm_andnot_si128(allowed, controls));
        ampersands_ = _mm_or_si128(ampersands_, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('&')));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
        return true;
    }

    bool disallowed() const { return _mm_movemask_epi8(disallowed_) != 0; }
    bool ampersand() const { return _mm_movemask_epi8(ampersands_) != 0; }

private:
    __m128i disallowed_ = _mm_setzero_si128();
    __m128i ampersands_ = _mm_setzero_si128();
};

#else

// Four units in one word: a block is taken when all its units are ASCII, and their low
// bytes are packed without a loop over the units.
constexpr std::size_t words = block / 4;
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

// What the blocks written so far hold: a control XML does not allow, an '&'.
class BlockChecks {
public:
    // As write_ascii_block, and notes what the block holds.
    bool write(const char16_t* in, char* out) {
        if (!write_ascii_block(in, out)) {
            return false;
        }
        for (std::size_t i = 0; i < block; ++i) {
            const char byte = out[i];
            disallowed_ |= byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r';
            ampersand_ |= byte == '&';
        }
        return true;
    }

    bool disallowed() const { return disallowed_; }
    bool ampersand() const { return ampersand_; }

private:
    bool disallowed_ = false;
    bool ampersand_ = false;
};

#endif

// Writes the whole blocks of ASCII that start the text; answers how many units that is.
std::size_t write_ascii_start(std::u16string_view units, char* out, BlockChecks& checks) {
    std::size_t at = 0;
    while (at + block <= units.size() && checks.write(units.data() + at, out + at)) {
        at += block;
    }
    return at;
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
    if (units.empty()) {
        return buffer;
    }
    Memory memory = allocate(units.size());
    BlockChecks checks;
    const std::size_t ascii = write_ascii_start(units, memory.get(), checks);
    const auto rest = units.substr(ascii);
    bool has_ampersand = checks.ampersand();
    const std::size_t rest_size = rest.empty() ? 0 : checked_utf8_length(rest, has_ampersand);
    if (checks.disallowed() || (!rest.empty() && rest_size == 0)) {
        return buffer;
    }
    const std::size_t size = ascii + rest_size;
    if (size != units.size()) {
        Memory exact = allocate(size);
        std::memcpy(exact.get(), memory.get(), ascii);
        memory = std::move(exact);
    }
    write_utf8(rest, memory.get() + ascii);
    buffer.data = std::move(memory);
    buffer.size = size;
    buffer.has_ampersand = has_ampersand;
    return buffer;
}

} // namespace knobset::msxml
