// UTF-8 <-> UTF-16 transcoding for every room on both targets: code pages, paths, the
// registry store, XML text, the tool's edges. Each walker hands the code units it produces
// to a sink one at a time, so callers can count, fill a bounded buffer or build a string
// with the same pass. UTF-16 comes in as char16_t or as the target's 16-bit wchar_t.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace knobset::unicode {

inline constexpr char16_t replacement_character = 0xFFFD;

// One sequence of UTF-8 at the start of text (which is not empty): its code point and
// length, or, when ill-formed, the length of its maximal subpart (the longest prefix
// that could still have begun a valid sequence, at least one byte). Every decode goes
// through here, so counting and writing passes cannot disagree.
struct Utf8Sequence {
    char32_t value;
    std::size_t length;
    bool valid;
};

inline Utf8Sequence decode_sequence(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) {
        return {lead, 1, true};
    }
    std::size_t length = 0;
    char32_t value = 0;
    // Bounds of the second byte exclude overlong forms, surrogates and values past
    // U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    }
    std::size_t taken = 1;
    while (taken < length && taken < text.size()) {
        const auto next = static_cast<unsigned char>(text[taken]);
        if (next < low || next > high) {
            break;
        }
        value = (value << 6) | (next & 0x3F);
        low = 0x80;
        high = 0xBF;
        ++taken;
    }
    if (length == 0 || taken < length) {
        return {0, taken, false};
    }
    return {value, length, true};
}

// What a decode makes of an ill-formed sequence.
enum class IllFormed {
    stop,                    // the walk ends with false
    replace_maximal_subpart, // one U+FFFD for the whole maximal subpart
    replace_each_byte,       // one U+FFFD per byte of it
};

template <class Sink>
bool decode_utf8(std::string_view text, IllFormed ill_formed, Sink&& sink) {
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x80) {
            sink(static_cast<char16_t>(lead));
            ++at;
            continue;
        }
        const auto sequence = decode_sequence(text.substr(at));
        if (!sequence.valid) {
            if (ill_formed == IllFormed::stop) {
                return false;
            }
            sink(replacement_character);
            at += ill_formed == IllFormed::replace_each_byte ? 1 : sequence.length;
            continue;
        }
        at += sequence.length;
        if (sequence.value >= 0x10000) {
            const char32_t value = sequence.value - 0x10000;
            sink(static_cast<char16_t>(0xD800 + (value >> 10)));
            sink(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
        } else {
            sink(static_cast<char16_t>(sequence.value));
        }
    }
    return true;
}

// Decodes UTF-8. An ill-formed sequence becomes one U+FFFD per maximal subpart, or
// stops the walk with false when strict.
template <class Sink>
bool decode_utf8(std::string_view text, bool strict, Sink&& sink) {
    return decode_utf8(text, strict ? IllFormed::stop : IllFormed::replace_maximal_subpart, sink);
}

// The UTF-8 bytes of one code point (at most U+10FFFF, not a surrogate).
template <class Sink>
void encode_code_point(char32_t value, Sink&& sink) {
    if (value < 0x80) {
        sink(static_cast<char>(value));
    } else if (value < 0x800) {
        sink(static_cast<char>(0xC0 | (value >> 6)));
        sink(static_cast<char>(0x80 | (value & 0x3F)));
    } else if (value < 0x10000) {
        sink(static_cast<char>(0xE0 | (value >> 12)));
        sink(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
        sink(static_cast<char>(0x80 | (value & 0x3F)));
    } else {
        sink(static_cast<char>(0xF0 | (value >> 18)));
        sink(static_cast<char>(0x80 | ((value >> 12) & 0x3F)));
        sink(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
        sink(static_cast<char>(0x80 | (value & 0x3F)));
    }
}

inline constexpr bool is_high_surrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
inline constexpr bool is_low_surrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// One code point read from UTF-16. A lone surrogate is reported as itself with
// lone == true, so that each caller can show or refuse it in its own way.
struct CodePoint {
    char32_t value;
    bool lone;
};

// Reads the code point at text[position] (which is in the text) and advances position
// past it.
template <class Unit>
CodePoint next_code_point(std::basic_string_view<Unit> text, std::size_t& position) {
    const char32_t unit = static_cast<char16_t>(text[position++]);
    if (is_high_surrogate(unit) && position < text.size()) {
        const char32_t low = static_cast<char16_t>(text[position]);
        if (is_low_surrogate(low)) {
            ++position;
            return {0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), false};
        }
    }
    return {unit, is_high_surrogate(unit) || is_low_surrogate(unit)};
}

// Encodes UTF-16 as UTF-8. A lone surrogate becomes U+FFFD (EF BF BD), or stops the walk
// with false when strict.
template <class Unit, class Sink>
bool encode_utf8(std::basic_string_view<Unit> text, bool strict, Sink&& sink) {
    for (std::size_t at = 0; at < text.size();) {
        const CodePoint point = next_code_point(text, at);
        if (point.lone && strict) {
            return false;
        }
        encode_code_point(point.lone ? replacement_character : point.value, sink);
    }
    return true;
}

inline std::u16string utf16_from_utf8(std::string_view text) {
    std::u16string wide;
    decode_utf8(text, false, [&](char16_t unit) { wide.push_back(unit); });
    return wide;
}

inline std::string utf8_from_utf16(std::u16string_view text) {
    std::string narrow;
    encode_utf8(text, false, [&](char unit) { narrow.push_back(unit); });
    return narrow;
}

// Null when the text is not well-formed.
inline std::optional<std::u16string> strict_utf16_from_utf8(std::string_view text) {
    std::u16string wide;
    wide.reserve(text.size());
    if (!decode_utf8(text, true, [&](char16_t unit) { wide.push_back(unit); })) {
        return std::nullopt;
    }
    return wide;
}

// Null when the text holds a lone surrogate.
inline std::optional<std::string> strict_utf8_from_utf16(std::u16string_view text) {
    std::string narrow;
    narrow.reserve(text.size());
    if (!encode_utf8(text, true, [&](char unit) { narrow.push_back(unit); })) {
        return std::nullopt;
    }
    return narrow;
}

} // namespace knobset::unicode
