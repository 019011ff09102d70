// Unsigned numbers as decimal or hexadecimal digits, for any character type: into a
// caller's buffer (nothing allocated, nothing cut) or onto the end of a string.
#pragma once

#include <cstddef>

namespace knobset::platform {

enum class Radix : unsigned { Decimal = 10, Hex = 16 };
enum class LetterCase { Upper, Lower };

// The most digits an unsigned 64-bit value needs in any radix above.
inline constexpr int kMostDigits = 20;

constexpr int DigitCount(unsigned long long value, Radix radix) noexcept {
    int count = 1;
    while (value >= static_cast<unsigned>(radix)) {
        value /= static_cast<unsigned>(radix);
        ++count;
    }
    return count;
}

// Writes value at out with at least minimumDigits digits (zeros in front); returns the end
// of what was written. out has room for the larger of minimumDigits and kMostDigits.
template <class Char>
constexpr Char* WriteDigits(Char* out, unsigned long long value, Radix radix, int minimumDigits = 1,
                            LetterCase letters = LetterCase::Upper) noexcept {
    constexpr char upper[] = "0123456789ABCDEF";
    constexpr char lower[] = "0123456789abcdef";
    const char* const digits = letters == LetterCase::Upper ? upper : lower;
    const int needed = DigitCount(value, radix);
    Char* const end = out + (needed > minimumDigits ? needed : minimumDigits);
    Char* at = end;
    for (int i = 0; i < needed; ++i) {
        *--at = static_cast<Char>(digits[value % static_cast<unsigned>(radix)]);
        value /= static_cast<unsigned>(radix);
    }
    while (at != out) {
        *--at = static_cast<Char>('0');
    }
    return end;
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
    text.append(buffer, WriteDigits(buffer, value, radix, minimumDigits, letters));
}

} // namespace knobset::platform
