// Identifier texts: the one braced upper-case form out, either case in, and the
// malformed texts refused with the class or interface error.
#include "registry_sandbox.h"

#include "platform/com.h"
#include "platform/unique_memory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

const GUID sample{0x00F82708, 0x82EE, 0x4457, {0xA7, 0xC4, 0x53, 0xCD, 0xF5, 0x21, 0xF9, 0x62}};
const std::u16string sample_text = u"{00F82708-82EE-4457-A7C4-53CDF521F962}";

TEST(GuidText, FormatsBracedUpperCase) {
    OLECHAR text[39];
    EXPECT_EQ(StringFromGUID2(sample, text, 39), 39);
    EXPECT_EQ(std::u16string(text), sample_text);

    knobset::platform::UniqueTaskMemory<OLECHAR> allocated;
    ASSERT_EQ(StringFromCLSID(sample, allocated.Put()), S_OK);
    EXPECT_EQ(std::u16string(allocated.Get()), sample_text);
    ASSERT_EQ(StringFromIID(sample, allocated.Put()), S_OK);
    EXPECT_EQ(std::u16string(allocated.Get()), sample_text);
}

TEST(GuidText, TooSmallBufferGivesZeroAndWritesNothing) {
    OLECHAR text[39];
    text[0] = u'x';
    EXPECT_EQ(StringFromGUID2(sample, text, 38), 0);
    EXPECT_EQ(text[0], u'x');
    EXPECT_EQ(StringFromGUID2(sample, nullptr, 39), 0);
}

TEST(GuidText, RoundTripsEveryByte) {
    const GUID guids[] = {
        GUID_NULL,
        sample,
        {0xFFFFFFFF, 0xFFFF, 0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}}};
    for (const GUID& guid : guids) {
        OLECHAR text[39];
        ASSERT_EQ(StringFromGUID2(guid, text, 39), 39);
        CLSID clsid{};
        IID iid{};
        EXPECT_EQ(CLSIDFromString(text, &clsid), S_OK);
        EXPECT_EQ(IIDFromString(text, &iid), S_OK);
        EXPECT_EQ(clsid, guid);
        EXPECT_EQ(iid, guid);
    }
}

TEST(GuidText, AcceptsLowerCase) {
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromString(u"{00f82708-82ee-4457-a7c4-53cdf521f962}", &clsid), S_OK);
    EXPECT_EQ(clsid, sample);
}

TEST(GuidText, NullTextIsTheNullGuid) {
    CLSID clsid = sample;
    EXPECT_EQ(CLSIDFromString(nullptr, &clsid), S_OK);
    EXPECT_EQ(clsid, GUID_NULL);
    IID iid = sample;
    EXPECT_EQ(IIDFromString(nullptr, &iid), S_OK);
    EXPECT_EQ(iid, GUID_NULL);
}

TEST(GuidText, RefusesMalformedTexts) {
    // An empty registry: texts without a brace are ProgIDs there, and unknown.
    const knobset::test::RegistrySandbox sandbox;
    const char16_t* malformed[] = {
        u"",
        u"00F82708-82EE-4457-A7C4-53CDF521F962",    // no braces
        u"{00F82708-82EE-4457-A7C4-53CDF521F962",   // no closing brace
        u"{00F82708-82EE-4457-A7C4-53CDF521F9620}", // one digit too many
        u"{00F82708-82EE-4457-A7C4-53CDF521F96}",   // one digit too few
        u"{00F82708-82EE-4457-A7C453CDF521F962-}",  // dash misplaced
        u"{00F82708+82EE-4457-A7C4-53CDF521F962}",  // not a dash
        u"{00F8270G-82EE-4457-A7C4-53CDF521F962}",  // not hexadecimal
        u"{ 0F82708-82EE-4457-A7C4-53CDF521F962}",  // a space
        u"{00F82708-82EE-4457-A7C4-53CDF521F962}x", // trailing text
    };
    for (const char16_t* text : malformed) {
        const std::u16string shown(text);
        CLSID clsid = sample;
        EXPECT_EQ(CLSIDFromString(text, &clsid), CO_E_CLASSSTRING)
            << std::string(shown.begin(), shown.end());
        EXPECT_EQ(clsid, GUID_NULL);
        IID iid = sample;
        EXPECT_EQ(IIDFromString(text, &iid), CO_E_IIDSTRING)
            << std::string(shown.begin(), shown.end());
        EXPECT_EQ(iid, GUID_NULL);
    }
}

TEST(TaskMemory, AllocatesGrowsAndFrees) {
    auto* bytes = static_cast<char*>(CoTaskMemAlloc(4));
    ASSERT_NE(bytes, nullptr);
    std::memcpy(bytes, "abc", 4);
    bytes = static_cast<char*>(CoTaskMemRealloc(bytes, 1 << 16));
    ASSERT_NE(bytes, nullptr);
    EXPECT_STREQ(bytes, "abc");
    EXPECT_EQ(CoTaskMemRealloc(bytes, 0), nullptr); // frees
    void* empty = CoTaskMemAlloc(0);
    EXPECT_NE(empty, nullptr);
    CoTaskMemFree(empty);
    CoTaskMemFree(nullptr);
}

} // namespace
