/*
 * Runs VarBstrCmp over tables of string pairs and checks the order it reports. Each row is turned
 * into two BSTRs, which live only for that pass of the loop. The first table holds pairs whose
 * order does not depend on the locale, the second compares locale order with binary order, and the
 * last test passes null pointers.
 */
#include "automation_fixtures.h"
#include "platform/kernel.h"

#include <gtest/gtest.h>

namespace knobset::testing {
namespace {

// Cases that order the same with and without the locale's collation.
TEST(VarBstrCmpTest, ComparesWholeStrings) {
    struct Case {
        Text left;
        Text right;
        ULONG flags;
        HRESULT expected;
    };
    // The rows with an explicit length of 3 keep the characters behind the embedded nul, so a
    // comparison that stopped at the nul would call "a\0b" and "a\0c" equal.
    const Case cases[] = {
        {OLESTR("section"), OLESTR("section"), 0, VARCMP_EQ},
        {OLESTR("abc"), OLESTR("abd"), 0, VARCMP_LT},
        {OLESTR("abd"), OLESTR("abc"), 0, VARCMP_GT},
        {OLESTR("ab"), OLESTR("abc"), 0, VARCMP_LT},
        {OLESTR("abc"), OLESTR("ab"), 0, VARCMP_GT},
        {OLESTR("Key"), OLESTR("kEY"), NORM_IGNORECASE, VARCMP_EQ},
        {Text(OLESTR("a\0b"), 3), Text(OLESTR("a\0c"), 3), 0, VARCMP_LT},
        {Text(OLESTR("a\0b"), 3), OLESTR("a"), 0, VARCMP_GT},
        {Text(), Text(), 0, VARCMP_EQ},
    };
    for (const Case& c : cases) {
        Bstr left = bstr_of(c.left);
        Bstr right = bstr_of(c.right);
        // VARCMP_LT is 0, the same value as S_OK, so the result has to be compared with the exact
        // constant and not just tested for success.
        EXPECT_EQ(VarBstrCmp(left.Get(), right.Get(), LOCALE_USER_DEFAULT, c.flags), c.expected);
    }
}

// With a locale, letters decide before case; LCID 0 is a binary comparison that ignores
// the flags.
TEST(VarBstrCmpTest, LocaleOrderPutsLettersBeforeCase) {
    struct Case {
        Text left;
        Text right;
        LCID locale;
        HRESULT expected;
        HRESULT expectedIgnoringCase;
    };
    // In binary order "a" (0x61) follows "B" (0x42) and "Key" precedes "key", the reverse of the
    // locale's order. "KEY" stays below "keys" because the extra letter outweighs case.
    const Case cases[] = {
        {OLESTR("a"), OLESTR("B"), LOCALE_USER_DEFAULT, VARCMP_LT, VARCMP_LT},
        {OLESTR("a"), OLESTR("B"), 0, VARCMP_GT, VARCMP_GT},
        {OLESTR("Key"), OLESTR("key"), LOCALE_USER_DEFAULT, VARCMP_GT, VARCMP_EQ},
        {OLESTR("key"), OLESTR("Key"), LOCALE_USER_DEFAULT, VARCMP_LT, VARCMP_EQ},
        {OLESTR("Key"), OLESTR("key"), 0, VARCMP_LT, VARCMP_LT},
        {OLESTR("KEY"), OLESTR("keys"), LOCALE_USER_DEFAULT, VARCMP_LT, VARCMP_LT},
    };
    for (const Case& c : cases) {
        Bstr left = bstr_of(c.left);
        Bstr right = bstr_of(c.right);
        EXPECT_EQ(VarBstrCmp(left.Get(), right.Get(), c.locale, 0), c.expected);
        EXPECT_EQ(VarBstrCmp(left.Get(), right.Get(), c.locale, NORM_IGNORECASE),
                  c.expectedIgnoringCase);
    }
}

TEST(VarBstrCmpTest, NullIsTheEmptyString) {
    Bstr empty = bstr_of(Text{});
    Bstr text = bstr_of(Text(OLESTR("x")));
    EXPECT_EQ(VarBstrCmp(nullptr, nullptr, LOCALE_USER_DEFAULT, 0), VARCMP_EQ);
    EXPECT_EQ(VarBstrCmp(nullptr, empty.Get(), LOCALE_USER_DEFAULT, 0), VARCMP_EQ);
    EXPECT_EQ(VarBstrCmp(empty.Get(), nullptr, LOCALE_USER_DEFAULT, 0), VARCMP_EQ);
    // Null sorts below any text that has characters, just as an empty string would.
    EXPECT_EQ(VarBstrCmp(nullptr, text.Get(), LOCALE_USER_DEFAULT, 0), VARCMP_LT);
    EXPECT_EQ(VarBstrCmp(text.Get(), nullptr, LOCALE_USER_DEFAULT, 0), VARCMP_GT);
}

} // namespace
} // namespace knobset::testing
