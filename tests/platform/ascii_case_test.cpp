/*
 * Checks that the comparison and the single-character helpers fold the 26 ASCII letters and
 * nothing else, for UTF-16 and narrow text alike.
 */
#include "platform/ascii_case.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

using knobset::platform::EqualsIgnoringAsciiCase;

struct CaseCase {
    std::u16string_view a;
    std::u16string_view b;
    bool equal;
};

TEST(AsciiCase, OnlyAsciiLettersMatchAcrossCase) {
    const CaseCase cases[] = {
        {u"HKCR", u"hkcr", true},
        {u"ForceRemove", u"FORCEREMOVE", true},
        {u"", u"", true},
        {u"true", u"tru", false},
        {u"a", u"b", false},
        {u"@", u"`", false},           // the neighbours of 'A' and 'a'
        {u"[", u"{", false},           // and of 'Z' and 'z'
        {u"\u00C9", u"\u00E9", false}, // a Latin-1 letter keeps its case
        {u"K\u0131", u"KI", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EqualsIgnoringAsciiCase(c.a, c.b), c.equal);
        // Swapping the arguments shows that the order does not matter, also where the lengths
        // differ.
        EXPECT_EQ(EqualsIgnoringAsciiCase(c.b, c.a), c.equal);
    }
}

TEST(AsciiCase, NarrowTextComparesWithALiteral) {
    constexpr std::string_view encoding = "UTF-8";
    // Compiling this line is the check: the comparison has to stay usable in constant expressions.
    static_assert(EqualsIgnoringAsciiCase(encoding, "utf-8"));
    EXPECT_FALSE(EqualsIgnoringAsciiCase(std::string_view("\xC3\x89"), "\xC3\xA9"));
    EXPECT_EQ(knobset::platform::AsciiLower('Q'), 'q');
    EXPECT_EQ(knobset::platform::AsciiUpper(u'q'), u'Q');
    EXPECT_EQ(knobset::platform::AsciiUpper('_'), '_');
}

} // namespace
