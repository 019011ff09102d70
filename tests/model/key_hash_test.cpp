#include "key_hash.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using knobset::model::HashOf;
using knobset::model::MeasureAndHash;
using knobset::model::WideView;
using Wide = std::basic_string<WCHAR>;

// Every length up to three words and a part, with units that use all sixteen bits.
std::vector<Wide> Keys() {
    std::vector<Wide> keys;
    for (std::size_t length = 0; length <= 13; ++length) {
        Wide key;
        for (std::size_t i = 0; i < length; ++i) {
            key.push_back(static_cast<WCHAR>(i % 3 == 2 ? 0xFFFF - i : OLESTR('a') + i));
        }
        keys.push_back(key);
    }
    return keys;
}

TEST(KeyHash, CallerTextHashesAsTheCountedKey) {
    for (const Wide& key : Keys()) {
        SCOPED_TRACE(key.size());
        const auto measured = MeasureAndHash(key.c_str());
        EXPECT_EQ(measured.text.data(), key.c_str());
        EXPECT_EQ(measured.text.size(), key.size());
        EXPECT_EQ(measured.hash, HashOf(key));
    }
}

TEST(KeyHash, CallerTextEndsAtItsFirstNul) {
    const Wide text(OLESTR("abcde\0fgh"), 9);
    const auto measured = MeasureAndHash(text.c_str());
    EXPECT_EQ(measured.text, WideView(OLESTR("abcde")));
    EXPECT_EQ(measured.hash, HashOf(OLESTR("abcde")));
}

TEST(KeyHash, NullTextIsEmpty) {
    const auto measured = MeasureAndHash(nullptr);
    EXPECT_TRUE(measured.text.empty());
    EXPECT_EQ(measured.hash, HashOf(WideView()));
}

TEST(KeyHash, KeysThatDifferInAnyUnitOrInTrailingNulsPart) {
    std::set<std::uint64_t> hashes;
    std::size_t count = 0;
    for (const Wide& key : Keys()) {
        for (std::size_t unit = 0; unit < key.size(); ++unit) {
            Wide changed = key;
            changed[unit] = static_cast<WCHAR>(changed[unit] ^ 0x8001);
            hashes.insert(HashOf(changed));
            ++count;
        }
        hashes.insert(HashOf(key));
        hashes.insert(HashOf(key + WCHAR{}));
        count += 2;
    }
    EXPECT_EQ(hashes.size(), count);
}

} // namespace
