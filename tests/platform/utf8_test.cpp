/*
 * Checks conversion between UTF-8 and UTF-16, above all what becomes of ill-formed input. Tables
 * give each input with its expected output, and the tests run it through both the replacing and
 * the strict forms, which must agree on what is well formed. The last test steps through 16-bit
 * text one code point at a time.
 */
#include "platform/types.h"
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace {

using knobset::unicode::IllFormed;

// Gathers the units handed to the callback. A stopped decode gives nullopt and drops the units
// already gathered, so it can't be confused with empty text.
std::optional<std::u16string> decoded(std::string_view bytes, IllFormed ill_formed) {
    std::u16string units;
    if (!knobset::unicode::decode_utf8(bytes, ill_formed,
                                       [&](char16_t unit) { units.push_back(unit); })) {
        return std::nullopt;
    }
    return units;
}

struct DecodeCase {
    const char* bytes;
    std::u16string_view per_subpart;
    std::u16string_view per_byte;
};

TEST(Utf8Decode, IllFormedSequencesBecomeOneReplacementPerSubpartOrPerByte) {
    // Some literals are split because a hex escape takes in all the hex digits after it: an A
    // straight after \x82 would join the escape. In the row with three of four bytes, F0 9F 98
    // begins a valid sequence and counts as one subpart, but as three single bytes.
    const DecodeCase cases[] = {
        {"h\xC3\xA9!", u"h\u00E9!", u"h\u00E9!"},
        {"\xF0\x9F\x98\x80", u"\U0001F600", u"\U0001F600"},
        {"A\xE2\x82", u"A\uFFFD", u"A\uFFFD\uFFFD"}, // truncated at the end
        {"\xE2\x82"
         "A",
         u"\uFFFDA", u"\uFFFD\uFFFDA"},                                 // cut short by ASCII
        {"\xF0\x9F\x98 ", u"\uFFFD ", u"\uFFFD\uFFFD\uFFFD "},          // three of four bytes
        {"\xC0\x80", u"\uFFFD\uFFFD", u"\uFFFD\uFFFD"},                 // overlong NUL
        {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD", u"\uFFFD\uFFFD\uFFFD"}, // overlong slash
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", u"\uFFFD\uFFFD\uFFFD"}, // a surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\xFF"
         "a\x80",
         u"\uFFFDa\uFFFD", u"\uFFFDa\uFFFD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decoded(c.bytes, IllFormed::replace_maximal_subpart), c.per_subpart) << c.bytes;
        EXPECT_EQ(decoded(c.bytes, IllFormed::replace_each_byte), c.per_byte) << c.bytes;
        // The inputs hold no genuine U+FFFD, so a replacement in the expected text means
        // ill-formed input, which the stop mode must refuse.
        const bool well_formed = c.per_subpart.find(u'\uFFFD') == std::u16string_view::npos;
        EXPECT_EQ(decoded(c.bytes, IllFormed::stop).has_value(), well_formed) << c.bytes;
    }
}

struct EncodeCase {
    std::u16string_view units;
    const char* replaced; // null when strict encoding succeeds with the same bytes
};

TEST(Utf8Encode, LoneSurrogatesBecomeTheReplacementOrStopAStrictWalk) {
    // The views with lone surrogates give their length in units; the last argument must follow any
    // change to the literal.
    const EncodeCase cases[] = {
        {u"a\u00E9\u20AC", nullptr},
        {u"\U0001F600", nullptr},
        {std::u16string_view(u"a\xD800"
                             "b",
                             3),
         "a\xEF\xBF\xBD"
         "b"},
        {std::u16string_view(u"\xDC00\xD800", 2), "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {std::u16string_view(u"x\xD83D", 2), "x\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        const std::string lenient = knobset::unicode::utf8_from_utf16(c.units);
        const auto strict = knobset::unicode::strict_utf8_from_utf16(c.units);
        if (c.replaced == nullptr) {
            ASSERT_TRUE(strict.has_value());
            EXPECT_EQ(*strict, lenient);
            // Well-formed text must also survive the way back unchanged.
            EXPECT_EQ(knobset::unicode::utf16_from_utf8(lenient), c.units);
        } else {
            EXPECT_FALSE(strict.has_value());
            EXPECT_EQ(lenient, c.replaced);
        }
    }
}

TEST(Utf16Read, TheTargetsWideCharactersReadAsCodePointsWithLoneSurrogatesMarked) {
    // D83D and DE00 form a pair: 0x10000 + (0x3D << 10) + 0x200 is 0x1F600. DC01 has no high half
    // before it, and D800 is followed by a letter, so both are lone.
    const WCHAR text[] = {'a', 0xD83D, 0xDE00, 0xDC01, 0xD800, 'b'};
    const std::basic_string_view<WCHAR> view(text, 6);
    const knobset::unicode::CodePoint expected[] = {
        {'a', false}, {0x1F600, false}, {0xDC01, true}, {0xD800, true}, {'b', false}};
    std::size_t position = 0;
    for (const auto& point : expected) {
        ASSERT_LT(position, view.size());
        const auto read = knobset::unicode::next_code_point(view, position);
        EXPECT_EQ(read.value, point.value);
        EXPECT_EQ(read.lone, point.lone);
    }
    // Five reads use up six units, because the pair takes two.
    EXPECT_EQ(position, view.size());
    std::string bytes;
    EXPECT_FALSE(knobset::unicode::encode_utf8(view, true, [&](char unit) { bytes += unit; }));
}

} // namespace
