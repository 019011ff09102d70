// A private store per test, and small helpers over the registry functions.
#pragma once

#include "platform/registry.h"
#include "platform/unique_hkey.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace registry_test {

class Store : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/knobset-registry-test-XXXXXX";
        folder_ = mkdtemp(pattern);
        use(folder_ / "registry.reg");
    }
    void TearDown() override {
        unsetenv("KNOBSET_REGISTRY");
        std::filesystem::remove_all(folder_);
    }

    void use(const std::filesystem::path& file) {
        file_ = file;
        setenv("KNOBSET_REGISTRY", file.c_str(), 1);
    }
    std::string file_text() const {
        std::ifstream in(file_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void write_file(const std::string& text) const {
        std::ofstream(file_, std::ios::binary) << text;
    }

    std::filesystem::path folder_;
    std::filesystem::path file_;
};

using OpenKey = knobset::platform::UniqueHkey;

inline std::vector<BYTE> string_bytes(std::u16string_view text) {
    std::vector<BYTE> bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<BYTE>(c & 0xFF));
        bytes.push_back(static_cast<BYTE>(c >> 8));
    }
    bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

inline LSTATUS set_string(HKEY key, LPCWSTR name, std::u16string_view text) {
    const auto bytes = string_bytes(text);
    return RegSetValueExW(key, name, 0, REG_SZ, bytes.data(), static_cast<DWORD>(bytes.size()));
}

inline std::u16string query_string(HKEY key, LPCWSTR name) {
    WCHAR buffer[256] = {};
    DWORD size = sizeof buffer;
    DWORD type = REG_NONE;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ) {
        return u"<missing>";
    }
    return std::u16string(buffer);
}

inline std::vector<std::u16string> subkey_names(HKEY key) {
    std::vector<std::u16string> names;
    for (DWORD index = 0;; ++index) {
        WCHAR name[256];
        DWORD length = 256;
        if (RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            return names;
        }
        names.emplace_back(name, length);
    }
}

} // namespace registry_test
