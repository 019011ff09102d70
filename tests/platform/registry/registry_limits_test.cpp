// Hostile shapes of keys: nested far deeper than Windows allows, and siblings by the
// hundred thousand in no order.
#include "platform/registry_file.h"
#include "registry_test_support.h"

#include <chrono>

namespace registry_test {
namespace {

using RegistryLimits = Store;

const std::string header = "Windows Registry Editor Version 5.00\n\n";

// "k\k\...\k", levels names deep.
std::u16string nested_path(std::size_t levels) {
    std::u16string path = u"k";
    for (std::size_t level = 1; level < levels; ++level) {
        path += u"\\k";
    }
    return path;
}

std::string section_of_depth(std::size_t levels) {
    const std::u16string path = nested_path(levels);
    return "[HKEY_CLASSES_ROOT\\" + std::string(path.begin(), path.end()) + "]\n";
}

// Opens a key of the file just written, which loads it. Generous: a load that is
// quadratic in the file's length takes minutes.
void open_in_time(const WCHAR* path, OpenKey& key) {
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, path, 0, KEY_ALL_ACCESS, key.put()), ERROR_SUCCESS);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST_F(RegistryLimits, AFileWithAKeyHalfAMillionLevelsDeepIsABadFileNotACrash) {
    write_file(header + section_of_depth(500'000));
    OpenKey key;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, OLESTR("k"), 0, KEY_READ, key.put()), ERROR_BADDB);
    const auto status = knobset::registry_file_status();
    EXPECT_FALSE(status.readable);
    EXPECT_EQ(status.line, 3u);
    EXPECT_EQ(status.reason, "key nested too deep");
}

TEST_F(RegistryLimits, AFileHoldsKeysDownTo512LevelsAndNoDeeper) {
    write_file(header + section_of_depth(512));
    OpenKey key;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, nested_path(512).c_str(), 0, KEY_READ, key.put()),
              ERROR_SUCCESS);

    write_file(header + section_of_depth(513));
    EXPECT_FALSE(knobset::registry_file_status().readable);
}

TEST_F(RegistryLimits, KeysAreCreatedDownTo512LevelsAndNoDeeper) {
    OpenKey deepest;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, nested_path(512).c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, deepest.put(), nullptr),
              ERROR_SUCCESS);
    const std::string written = file_text();

    HKEY refused = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, nested_path(513).c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &refused, nullptr),
              ERROR_BADKEY);
    EXPECT_EQ(refused, nullptr);
    // Counted from the root, also below a handle that is already deep.
    OpenKey deep;
    ASSERT_EQ(
        RegOpenKeyExW(HKEY_CLASSES_ROOT, nested_path(510).c_str(), 0, KEY_ALL_ACCESS, deep.put()),
        ERROR_SUCCESS);
    EXPECT_EQ(RegCreateKeyExW(deep.get(), OLESTR("a\\b\\c"), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &refused, nullptr),
              ERROR_BADKEY);
    EXPECT_EQ(file_text(), written) << "nothing of a refused key is written";

    OpenKey fits;
    EXPECT_EQ(RegCreateKeyExW(deep.get(), OLESTR("a\\b"), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              fits.put(), nullptr),
              ERROR_SUCCESS);
    EXPECT_TRUE(knobset::registry_file_status().readable) << "what is written reads back";
}

TEST_F(RegistryLimits, AHundredThousandSiblingsInReverseOrderLoadFastAndEnumerateInOrder) {
    constexpr int count = 100'000;
    const auto name = [](int i) {
        std::string digits = std::to_string(i);
        return "k" + std::string(6 - digits.size(), '0') + digits;
    };
    std::string text = header;
    for (int i = count - 1; i >= 0; --i) {
        text += "[HKEY_CLASSES_ROOT\\Many\\" + name(i) + "]\n";
    }
    write_file(text);

    OpenKey many;
    open_in_time(OLESTR("Many"), many);
    const auto names = subkey_names(many.get());
    ASSERT_EQ(names.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; i += 9'999) {
        const std::string expected = name(i);
        EXPECT_EQ(names[static_cast<std::size_t>(i)],
                  std::u16string(expected.begin(), expected.end()));
    }
}

TEST_F(RegistryLimits, TwoHundredThousandValuesOfOneKeyLoadFastAndKeepTheirOrder) {
    constexpr int count = 200'000;
    std::string text = header + "[HKEY_CLASSES_ROOT\\Values]\n";
    for (int i = count - 1; i >= 0; --i) {
        text += "\"v" + std::to_string(i) + "\"=dword:" + std::to_string(i % 10) + "\n";
    }
    write_file(text);

    OpenKey key;
    open_in_time(OLESTR("Values"), key);

    // Removing one value keeps every other one found by name and in its place.
    ASSERT_EQ(RegDeleteValueW(key.get(), OLESTR("V150000")), ERROR_SUCCESS);
    const auto number = [&](const WCHAR* name) {
        DWORD value = 99;
        DWORD size = sizeof value;
        RegQueryValueExW(key.get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
        return value;
    };
    EXPECT_EQ(number(OLESTR("v150001")), 1u);
    EXPECT_EQ(number(OLESTR("v149999")), 9u);
    EXPECT_EQ(number(OLESTR("v150000")), 99u);
    WCHAR name[16];
    DWORD length = 16;
    ASSERT_EQ(RegEnumValueW(key.get(), count - 1 - 150'000, name, &length, nullptr, nullptr,
                            nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name, length), u"v149999");
}

} // namespace
} // namespace registry_test
