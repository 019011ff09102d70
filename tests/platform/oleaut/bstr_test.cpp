#include "automation_fixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace knobset::testing {
namespace {

std::uint32_t prefix_of(BSTR string) {
    std::uint32_t length = 0;
    std::memcpy(&length, reinterpret_cast<const char*>(string) - sizeof length, sizeof length);
    return length;
}

TEST(BstrTest, LayoutIsByteLengthPrefixThenCharactersThenNul) {
    struct Case {
        const char* name;
        Text text;
    };
    const Case cases[] = {
        {"empty", Text()},
        {"plain", OLESTR("Knobset")},
        {"embedded NUL", Text(OLESTR("a\0b\0"), 4)},
        {"only NULs", Text(3, OLECHAR{0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bstr string = bstr_of(c.text);
        ASSERT_NE(string.Get(), nullptr);
        EXPECT_EQ(prefix_of(string.Get()), c.text.size() * sizeof(OLECHAR));
        EXPECT_EQ(SysStringLen(string.Get()), c.text.size());
        EXPECT_EQ(SysStringByteLen(string.Get()), c.text.size() * sizeof(OLECHAR));
        EXPECT_EQ(text_of(string.Get()), c.text);
        EXPECT_EQ(string.Get()[c.text.size()], OLECHAR{0});
    }
}

TEST(BstrTest, SysAllocStringStopsAtTheFirstNul) {
    const OLECHAR text[] = OLESTR("ab\0cd");
    Bstr string(SysAllocString(text));
    ASSERT_NE(string.Get(), nullptr);
    EXPECT_EQ(SysStringLen(string.Get()), 2u);
    EXPECT_EQ(text_of(string.Get()), Text(OLESTR("ab")));
}

TEST(BstrTest, NullSourcesAndNullStrings) {
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysStringByteLen(nullptr), 0u);
    SysFreeString(nullptr);

    // Without a source the length is still allocated and terminated.
    Bstr reserved(SysAllocStringLen(nullptr, 5));
    ASSERT_NE(reserved.Get(), nullptr);
    EXPECT_EQ(SysStringLen(reserved.Get()), 5u);
    EXPECT_EQ(reserved.Get()[5], OLECHAR{0});

    Bstr bytes(SysAllocStringByteLen(nullptr, 3));
    ASSERT_NE(bytes.Get(), nullptr);
    EXPECT_EQ(SysStringByteLen(bytes.Get()), 3u);
}

TEST(BstrTest, ByteLengthKeepsOddLengthsAndTerminates) {
    const char bytes[] = "abcdefg";
    for (UINT length = 0; length <= 7; ++length) {
        SCOPED_TRACE(length);
        Bstr string(SysAllocStringByteLen(bytes, length));
        ASSERT_NE(string.Get(), nullptr);
        EXPECT_EQ(SysStringByteLen(string.Get()), length);
        EXPECT_EQ(SysStringLen(string.Get()), length / 2);
        const char* stored = reinterpret_cast<const char*>(string.Get());
        EXPECT_EQ(std::memcmp(stored, bytes, length), 0);
        EXPECT_EQ(stored[length], '\0');
        // The character after the last whole one is a NUL, so the text is terminated.
        EXPECT_EQ(string.Get()[length / 2 + length % 2], OLECHAR{0});
    }
}

TEST(BstrTest, SizesThatCannotBeRepresentedGiveNull) {
    for (const UINT length : {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(length);
        EXPECT_EQ(SysAllocStringLen(nullptr, length), nullptr);
    }
    for (const UINT length : {0xFFFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFBu}) {
        SCOPED_TRACE(length);
        EXPECT_EQ(SysAllocStringByteLen(nullptr, length), nullptr);
    }
}

TEST(BstrTest, ReallocationReplacesTheStringEvenFromItsOwnCharacters) {
    Bstr own(SysAllocString(OLESTR("configuration")));
    BSTR raw = own.Detach();
    ASSERT_TRUE(SysReAllocStringLen(&raw, raw + 7, 3));
    Bstr shortened(raw);
    EXPECT_EQ(text_of(shortened.Get()), Text(OLESTR("rat")));

    raw = shortened.Detach();
    ASSERT_TRUE(SysReAllocString(&raw, OLESTR("plugin")));
    Bstr replaced(raw);
    EXPECT_EQ(text_of(replaced.Get()), Text(OLESTR("plugin")));

    raw = replaced.Detach();
    ASSERT_TRUE(SysReAllocStringLen(&raw, Text(OLESTR("a\0b"), 3).c_str(), 3));
    Bstr embedded(raw);
    EXPECT_EQ(text_of(embedded.Get()), Text(OLESTR("a\0b"), 3));
}

} // namespace
} // namespace knobset::testing
