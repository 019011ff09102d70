// Numbers as the conversions see them: one value of a signed, unsigned, floating or
// scaled decimal kind (currency and DECIMAL), read from and written as text in the
// invariant format.
#pragma once

#include "platform/automation.h"

#include <cstdint>
#include <optional>
#include <string>

namespace knobset::oleaut {

// An exact decimal: (negative ? -1 : 1) * mantissa / 10^scale, the mantissa at most 96
// bits wide and the scale at most 28, as a DECIMAL holds it.
struct Scaled {
    bool negative = false;
    unsigned __int128 mantissa = 0;
    int scale = 0;
};

struct Number {
    enum class Kind { Signed, Unsigned, Floating, Scaled };
    Kind kind;
    std::int64_t signedValue = 0;
    std::uint64_t unsignedValue = 0;
    double floatingValue = 0;
    Scaled scaledValue = {};
    // Read from hexadecimal or octal text: a bit pattern (unsignedValue) that each type
    // reads at its own width.
    bool pattern = false;

    static Number of_signed(std::int64_t value) { return {Kind::Signed, value, 0, 0}; }
    static Number of_unsigned(std::uint64_t value) { return {Kind::Unsigned, 0, value, 0}; }
    static Number of_floating(double value) { return {Kind::Floating, 0, 0, value}; }
    static Number of_scaled(const Scaled& value) { return {Kind::Scaled, 0, 0, 0, value}; }
    static Number of_pattern(std::uint64_t bits) { return {Kind::Unsigned, 0, bits, 0, {}, true}; }
    static Number of_currency(const CY& value);
    // Null for a DECIMAL no conversion accepts (a scale over 28, sign bits besides 0x80).
    static std::optional<Number> of_decimal(const DECIMAL& value);

    bool is_zero() const;
    double as_double() const;
};

// 10^exponent for exponent 0 to 38.
unsigned __int128 power_of_ten(int exponent);

// Reads blanks, an optional sign, digits with optional ',' grouping, an optional '.'
// fraction and an optional exponent, then blanks; or blanks, "&H" and hexadecimal digits
// or "&O" and octal digits (either case), then blanks. Nothing else is a number.
// Hexadecimal and octal text gives a pattern, or, past 64 bits, an infinite value.
std::optional<Number> parse_number(const OLECHAR* text, std::size_t length);

// Integers in decimal; floating values with `significantDigits` digits, trailing zeros
// dropped, in exponent form ("1E+20") only when the fixed form would not fit; scaled
// values exactly, trailing zeros of the fraction dropped.
std::string format_number(const Number& number, int significantDigits);

} // namespace knobset::oleaut
