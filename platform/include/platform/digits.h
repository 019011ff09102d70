// Unsigned numbers as decimal or hexadecimal digits, for any character type: into a
// caller's buffer (nothing allocated, nothing cut) or onto the end of a string, and read
// back from text.
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string_view>

namespace knobset::platform {

enum class Radix : unsigned { Decimal = 10, Hex = 16 };
enum class LetterCase { Upper, Lower };

// The most digits an unsigned 64-bit value needs in any radix above.
inline constexpr int kMostDigits = 20;

// Writes value with at least minimumDigits digits (zeros in front) backwards, so that it
// ends just before end; returns its first character. The room before end is the larger of
// minimumDigits and kMostDigits.
template <class Char>
constexpr Char* WriteDigitsBefore(Char* end, unsigned long long value, Radix radix,
                                  int minimumDigits = 1,
                                  LetterCase letters = LetterCase::Upper) noexcept {
    constexpr char upper[] = "0123456789ABCDEF";
    constexpr char lower[] = "0123456789abcdef";
    const char* const digits = letters == LetterCase::Upper ? upper : lower;
    const auto base = static_cast<unsigned>(radix);
    Char* first = end;
    do {
        *--first = static_cast<Char>(digits[value % base]);
        value /= base;
        --minimumDigits;
    } while (value != 0 || minimumDigits > 0);
    return first;
}

// The same onto the end of text (a std::basic_string or anything with append(first, last)).
template <class String>
void AppendDigits(String& text, unsigned long long value, Radix radix, int minimumDigits = 1,
                  LetterCase letters = LetterCase::Upper) {
    using Char = typename String::value_type;
    for (; minimumDigits > kMostDigits; --minimumDigits) {
        text.push_back(static_cast<Char>('0'));
    }
    Char buffer[kMostDigits];
    Char* const end = buffer + kMostDigits;
    text.append(WriteDigitsBefore(end, value, radix, minimumDigits, letters), end);
}

// The value of one digit in radix, letters of either case; null for any other character,
// a letter in decimal included.
template <class Char>
constexpr std::optional<unsigned> DigitValue(Char c, Radix radix) noexcept {
    if (c >= Char('0') && c <= Char('9')) {
        return static_cast<unsigned>(c - Char('0'));
    }
    if (radix == Radix::Hex && c >= Char('a') && c <= Char('f')) {
        return static_cast<unsigned>(c - Char('a')) + 10;
    }
    if (radix == Radix::Hex && c >= Char('A') && c <= Char('F')) {
        return static_cast<unsigned>(c - Char('A')) + 10;
    }
    return std::nullopt;
}

// The number that digits stands for when it is one or more digits of radix and nothing
// else (no sign, no prefix, no blanks); null when it is not, or when the number needs more
// than 64 bits.
template <class Char>
constexpr std::optional<unsigned long long> ReadDigits(std::basic_string_view<Char> digits,
                                                       Radix radix) noexcept {
    if (digits.empty()) {
        return std::nullopt;
    }
    const auto base = static_cast<unsigned>(radix);
    unsigned long long value = 0;
    for (const Char c : digits) {
        const std::optional<unsigned> digit = DigitValue(c, radix);
        if (!digit || value > (std::numeric_limits<unsigned long long>::max() - *digit) / base) {
            return std::nullopt;
        }
        value = value * base + *digit;
    }
    return value;
}

} // namespace knobset::platform
