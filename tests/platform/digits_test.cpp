// The digit writer: decimal and hexadecimal, padding, letter case, the widest values, and
// both the buffer and the string forms, for narrow and wide characters; and the reader of
// one digit and of a run of them.
#include "platform/digits.h"
#include "platform/types.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace {

using knobset::platform::AppendDigits;
using knobset::platform::DigitValue;
using knobset::platform::LetterCase;
using knobset::platform::Radix;
using knobset::platform::ReadDigits;
using knobset::platform::WriteDigitsBefore;

struct DigitCase {
    unsigned long long value;
    Radix radix;
    int minimumDigits;
    LetterCase letters;
    const char* expected;
};

const DigitCase kCases[] = {
    {0, Radix::Decimal, 1, LetterCase::Upper, "0"},
    {0, Radix::Decimal, 0, LetterCase::Upper, "0"},
    {7, Radix::Decimal, 3, LetterCase::Upper, "007"},
    {1234, Radix::Decimal, 2, LetterCase::Upper, "1234"},
    {65535, Radix::Decimal, 4, LetterCase::Upper, "65535"},
    {0xABCDEF, Radix::Hex, 8, LetterCase::Upper, "00ABCDEF"},
    {0xABCDEF, Radix::Hex, 1, LetterCase::Lower, "abcdef"},
    {0x80004005u, Radix::Hex, 0, LetterCase::Lower, "80004005"},
    {UINT64_MAX, Radix::Decimal, 1, LetterCase::Upper, "18446744073709551615"},
    {UINT64_MAX, Radix::Hex, 1, LetterCase::Upper, "FFFFFFFFFFFFFFFF"},
};

std::basic_string<WCHAR> Widened(const std::string& ascii) {
    return {ascii.begin(), ascii.end()};
}

TEST(Digits, WrittenIntoABufferEndJustBeforeTheGivenEnd) {
    for (const DigitCase& c : kCases) {
        char narrow[32];
        char* const end = narrow + std::size(narrow);
        const char* const first =
            WriteDigitsBefore(end, c.value, c.radix, c.minimumDigits, c.letters);
        EXPECT_EQ(std::string(first, static_cast<std::size_t>(end - first)), c.expected);

        WCHAR wide[32];
        WCHAR* const wideEnd = wide + std::size(wide);
        const WCHAR* const wideFirst =
            WriteDigitsBefore(wideEnd, c.value, c.radix, c.minimumDigits, c.letters);
        EXPECT_EQ(
            std::basic_string<WCHAR>(wideFirst, static_cast<std::size_t>(wideEnd - wideFirst)),
            Widened(c.expected))
            << c.expected;
    }
}

TEST(Digits, AppendedAfterWhatTheStringHolds) {
    std::string text = "code ";
    AppendDigits(text, 255, Radix::Hex, 4);
    EXPECT_EQ(text, "code 00FF");
    std::basic_string<WCHAR> wide;
    AppendDigits(wide, 42, Radix::Decimal);
    EXPECT_EQ(wide, Widened("42"));
}

TEST(Digits, PaddingWiderThanAnyNumberIsAllZerosInFront) {
    std::string text;
    AppendDigits(text, 12345, Radix::Decimal, 25);
    EXPECT_EQ(text, std::string(20, '0') + "12345");
}

// Read at compile time too: tables of constants are built from it.
static_assert(DigitValue('b', Radix::Hex) == 11u);
static_assert(ReadDigits(std::string_view("7fff"), Radix::Hex) == 0x7FFFu);

struct DigitValueCase {
    char32_t character;
    Radix radix;
    std::optional<unsigned> expected;
};

const DigitValueCase kDigitValueCases[] = {
    {U'0', Radix::Decimal, 0},
    {U'9', Radix::Decimal, 9},
    {U'0', Radix::Hex, 0},
    {U'9', Radix::Hex, 9},
    {U'a', Radix::Hex, 10},
    {U'f', Radix::Hex, 15},
    {U'A', Radix::Hex, 10},
    {U'F', Radix::Hex, 15},
    {U'a', Radix::Decimal, std::nullopt},
    {U'F', Radix::Decimal, std::nullopt},
    {U'g', Radix::Hex, std::nullopt},
    {U'G', Radix::Hex, std::nullopt},
    {U'/', Radix::Hex, std::nullopt}, // just before '0'
    {U':', Radix::Hex, std::nullopt}, // just after '9'
    {U'@', Radix::Hex, std::nullopt}, // just before 'A'
    {U'`', Radix::Hex, std::nullopt}, // just before 'a'
    {U'x', Radix::Hex, std::nullopt},
    {U' ', Radix::Decimal, std::nullopt},
    {U'-', Radix::Decimal, std::nullopt},
};

TEST(Digits, OneDigitReadInEitherCaseForAnyCharacterType) {
    for (const DigitValueCase& c : kDigitValueCases) {
        EXPECT_EQ(DigitValue(static_cast<char>(c.character), c.radix), c.expected)
            << static_cast<char>(c.character);
        EXPECT_EQ(DigitValue(static_cast<WCHAR>(c.character), c.radix), c.expected)
            << static_cast<char>(c.character);
        EXPECT_EQ(DigitValue(c.character, c.radix), c.expected) << static_cast<char>(c.character);
    }
}

TEST(Digits, OnlyAsciiCharactersAreDigits) {
    // A byte past ASCII, a wide character whose low byte is a digit, a fullwidth digit and
    // another script's digit.
    EXPECT_EQ(DigitValue(static_cast<char>(0xB5), Radix::Hex), std::nullopt);
    EXPECT_EQ(DigitValue(static_cast<WCHAR>(0x0131), Radix::Hex), std::nullopt);
    EXPECT_EQ(DigitValue(static_cast<WCHAR>(0x0141), Radix::Hex), std::nullopt);
    EXPECT_EQ(DigitValue(static_cast<WCHAR>(0xFF11), Radix::Decimal), std::nullopt);
    EXPECT_EQ(DigitValue(static_cast<WCHAR>(0x0661), Radix::Decimal), std::nullopt);
    EXPECT_EQ(DigitValue(U'\U00010031', Radix::Decimal), std::nullopt);
}

struct ReadCase {
    const char* text;
    Radix radix;
    std::optional<unsigned long long> expected;
};

const ReadCase kReadCases[] = {
    {"0", Radix::Decimal, 0},
    {"007", Radix::Decimal, 7},
    {"4294967296", Radix::Decimal, 4294967296ull},
    {"18446744073709551615", Radix::Decimal, UINT64_MAX},
    {"18446744073709551616", Radix::Decimal, std::nullopt},
    {"99999999999999999999", Radix::Decimal, std::nullopt},
    {"1f", Radix::Decimal, std::nullopt},
    {"1f", Radix::Hex, 0x1F},
    {"DeadBeef", Radix::Hex, 0xDEADBEEF},
    {"FFFFFFFFFFFFFFFF", Radix::Hex, UINT64_MAX},
    {"0000000000000000000000FF", Radix::Hex, 0xFF}, // zeros in front take no room
    {"10000000000000000", Radix::Hex, std::nullopt},
    {"", Radix::Decimal, std::nullopt},
    {"", Radix::Hex, std::nullopt},
    {"0x1F", Radix::Hex, std::nullopt},
    {"+1", Radix::Decimal, std::nullopt},
    {"-1", Radix::Decimal, std::nullopt},
    {" 1", Radix::Decimal, std::nullopt},
    {"1 ", Radix::Decimal, std::nullopt},
    {"12g4", Radix::Hex, std::nullopt},
};

TEST(Digits, ReadBackOnlyWhenEveryCharacterIsADigitAndTheNumberFits) {
    for (const ReadCase& c : kReadCases) {
        EXPECT_EQ(ReadDigits(std::string_view(c.text), c.radix), c.expected) << c.text;
        const std::basic_string<WCHAR> wide = Widened(c.text);
        EXPECT_EQ(ReadDigits(std::basic_string_view<WCHAR>(wide), c.radix), c.expected) << c.text;
    }
}

TEST(Digits, WrittenDigitsReadBackAsTheirValue) {
    for (const DigitCase& c : kCases) {
        EXPECT_EQ(ReadDigits(std::string_view(c.expected), c.radix), c.value) << c.expected;
    }
}

} // namespace
