#include "number.h"

#include "platform/digits.h"

#include <charconv>
#include <cmath>

namespace knobset::oleaut {

Number Number::of_currency(const CY& value) {
    // The magnitude of the most negative amount does not fit in a signed 64-bit integer.
    const bool negative = value.int64 < 0;
    const auto bits = static_cast<std::uint64_t>(value.int64);
    return of_scaled({negative, negative ? 0 - bits : bits, 4});
}

std::optional<Number> Number::of_decimal(const DECIMAL& value) {
    constexpr BYTE negativeSign = 0x80;
    if (value.scale > 28 || (value.sign & ~negativeSign) != 0) {
        return std::nullopt;
    }
    const unsigned __int128 mantissa =
        static_cast<unsigned __int128>(value.Hi32) << 64 | value.Lo64;
    return of_scaled({value.sign == negativeSign, mantissa, value.scale});
}

unsigned __int128 power_of_ten(int exponent) {
    unsigned __int128 power = 1;
    for (int i = 0; i < exponent; ++i) {
        power *= 10;
    }
    return power;
}

bool Number::is_zero() const {
    switch (kind) {
    case Kind::Signed:
        return signedValue == 0;
    case Kind::Unsigned:
        return unsignedValue == 0;
    case Kind::Floating:
        return floatingValue == 0;
    case Kind::Scaled:
        return scaledValue.mantissa == 0;
    }
    return false;
}

double Number::as_double() const {
    switch (kind) {
    case Kind::Signed:
        return static_cast<double>(signedValue);
    case Kind::Unsigned:
        return static_cast<double>(unsignedValue);
    case Kind::Floating:
        return floatingValue;
    case Kind::Scaled: {
        const double magnitude = static_cast<double>(scaledValue.mantissa) /
                                 static_cast<double>(power_of_ten(scaledValue.scale));
        return scaledValue.negative ? -magnitude : magnitude;
    }
    }
    return 0;
}

namespace {

using knobset::platform::DigitValue;
using knobset::platform::Radix;

bool is_blank(OLECHAR c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0x00A0;
}
bool is_digit(OLECHAR c) {
    return c >= u'0' && c <= u'9';
}

// Without its blanks.
std::pair<std::size_t, std::size_t> trimmed(const OLECHAR* text, std::size_t length) {
    std::size_t begin = 0;
    std::size_t end = length;
    while (begin < end && is_blank(text[begin])) {
        ++begin;
    }
    while (end > begin && is_blank(text[end - 1])) {
        --end;
    }
    return {begin, end};
}

// The parts of a number in text, as ASCII: the digits without grouping, and whether
// anything beyond an integer (a nonzero fraction, an exponent) was given.
struct NumberText {
    bool negative = false;
    std::string integerDigits;
    std::string plain; // sign, digits, '.', exponent: what from_chars reads
    bool integral = true;
};

std::optional<NumberText> scan(const OLECHAR* text, std::size_t length) {
    const auto [begin, end] = trimmed(text, length);
    NumberText number;
    std::size_t at = begin;
    if (at < end && (text[at] == u'+' || text[at] == u'-')) {
        number.negative = text[at] == u'-';
        ++at;
    }
    if (number.negative) {
        number.plain += '-';
    }
    std::size_t digits = 0;
    for (; at < end && (is_digit(text[at]) || (text[at] == u',' && digits > 0)); ++at) {
        if (text[at] != u',') {
            number.integerDigits += static_cast<char>(text[at]);
            ++digits;
        }
    }
    number.plain += number.integerDigits;
    if (at < end && text[at] == u'.') {
        number.plain += '.';
        for (++at; at < end && is_digit(text[at]); ++at) {
            number.plain += static_cast<char>(text[at]);
            number.integral = number.integral && text[at] == u'0';
            ++digits;
        }
    }
    if (digits == 0) {
        return std::nullopt;
    }
    if (at < end && (text[at] == u'e' || text[at] == u'E')) {
        number.plain += 'e';
        number.integral = false;
        ++at;
        if (at < end && (text[at] == u'+' || text[at] == u'-')) {
            number.plain += static_cast<char>(text[at]);
            ++at;
        }
        const std::size_t exponentStart = at;
        for (; at < end && is_digit(text[at]); ++at) {
            number.plain += static_cast<char>(text[at]);
        }
        if (at == exponentStart) {
            return std::nullopt;
        }
    }
    if (at != end) {
        return std::nullopt;
    }
    return number;
}

std::optional<std::uint64_t> exact_magnitude(const std::string& digits) {
    if (digits.empty()) {
        return 0;
    }
    std::uint64_t magnitude = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (error != std::errc{} || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return magnitude;
}

constexpr std::uint64_t kMostNegativeMagnitude = std::uint64_t{1} << 63;

// "&H1F" or "&O17" between blanks, after an optional sign that, as under Wine, is read
// and has no effect. Null when the text has no such prefix; a null number when the
// digits after it are missing or wrong.
std::optional<std::optional<Number>> parse_prefixed(const OLECHAR* text, std::size_t length) {
    auto [at, end] = trimmed(text, length);
    if (at < end && (text[at] == u'+' || text[at] == u'-')) {
        for (++at; at < end && is_blank(text[at]); ++at) {
        }
    }
    if (end - at < 2 || text[at] != u'&') {
        return std::nullopt;
    }
    const OLECHAR prefix = text[at + 1];
    const int base = prefix == u'H' || prefix == u'h'   ? 16
                     : prefix == u'O' || prefix == u'o' ? 8
                                                        : 0;
    if (base == 0) {
        return std::nullopt;
    }
    at += 2;
    if (at == end) {
        return std::optional<Number>();
    }
    const int bitsPerDigit = base == 16 ? 4 : 3;
    std::uint64_t bits = 0;
    bool tooWide = false;
    for (; at < end; ++at) {
        // An octal digit is a hexadecimal one below 8.
        const std::optional<unsigned> digit = DigitValue(text[at], Radix::Hex);
        if (!digit || *digit >= static_cast<unsigned>(base)) {
            return std::optional<Number>();
        }
        tooWide = tooWide || (bits >> (64 - bitsPerDigit)) != 0;
        bits = bits << bitsPerDigit | *digit;
    }
    if (tooWide) {
        Number infinite = Number::of_floating(HUGE_VAL);
        infinite.pattern = true;
        return infinite;
    }
    return Number::of_pattern(bits);
}

} // namespace

std::optional<Number> parse_number(const OLECHAR* text, std::size_t length) {
    if (const auto prefixed = parse_prefixed(text, length)) {
        return *prefixed;
    }
    const std::optional<NumberText> scanned = scan(text, length);
    if (!scanned) {
        return std::nullopt;
    }
    if (scanned->integral) {
        if (const std::optional<std::uint64_t> magnitude =
                exact_magnitude(scanned->integerDigits)) {
            if (!scanned->negative) {
                return Number::of_unsigned(*magnitude);
            }
            if (*magnitude <= kMostNegativeMagnitude) {
                return Number::of_signed(static_cast<std::int64_t>(0 - *magnitude));
            }
        }
    }
    double value = 0;
    const char* first = scanned->plain.data();
    const char* last = first + scanned->plain.size();
    const auto [end, error] = std::from_chars(first, last, value);
    if (end != last || (error != std::errc{} && error != std::errc::result_out_of_range)) {
        return std::nullopt;
    }
    if (error == std::errc::result_out_of_range) {
        // from_chars leaves the value alone: tell an overflow from an underflow by the
        // exponent's sign.
        const bool tiny = scanned->plain.find("e-") != std::string::npos;
        value = tiny ? 0.0 : (scanned->negative ? -HUGE_VAL : HUGE_VAL);
    }
    return Number::of_floating(value);
}

namespace {

std::string format_scaled(const Scaled& value) {
    std::string digits;
    for (unsigned __int128 rest = value.mantissa; rest != 0; rest /= 10) {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(rest % 10)));
    }
    const auto scale = static_cast<std::size_t>(value.scale);
    if (digits.size() <= scale) {
        digits.insert(0, scale + 1 - digits.size(), '0');
    }
    std::string fraction = digits.substr(digits.size() - scale);
    digits.resize(digits.size() - scale);
    while (!fraction.empty() && fraction.back() == '0') {
        fraction.pop_back();
    }
    const bool zero = value.mantissa == 0;
    return (value.negative && !zero ? "-" : "") + digits + (fraction.empty() ? "" : "." + fraction);
}

} // namespace

std::string format_number(const Number& number, int significantDigits) {
    char buffer[64];
    std::to_chars_result written{};
    switch (number.kind) {
    case Number::Kind::Signed:
        written = std::to_chars(buffer, buffer + sizeof buffer, number.signedValue);
        break;
    case Number::Kind::Unsigned:
        written = std::to_chars(buffer, buffer + sizeof buffer, number.unsignedValue);
        break;
    case Number::Kind::Scaled:
        return format_scaled(number.scaledValue);
    case Number::Kind::Floating: {
        // Negative zero prints as zero.
        const double value = number.floatingValue == 0 ? 0.0 : number.floatingValue;
        written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general,
                                significantDigits);
        break;
    }
    }
    std::string text(buffer, written.ptr);
    for (char& c : text) {
        if (c == 'e') {
            c = 'E';
        }
    }
    return text;
}

} // namespace knobset::oleaut
