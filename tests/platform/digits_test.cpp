// The digit writer: decimal and hexadecimal, padding, letter case, the widest values, and
// both the buffer and the string forms, for narrow and wide characters.
#include "platform/digits.h"
#include "platform/types.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>

namespace {

using knobset::platform::AppendDigits;
using knobset::platform::LetterCase;
using knobset::platform::Radix;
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

} // namespace
