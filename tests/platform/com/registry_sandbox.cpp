#include "registry_sandbox.h"

#include "platform/unique_hkey.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace knobset::test {
namespace {

using platform::UniqueHkey;

constexpr const char* variable = "KNOBSET_REGISTRY";

} // namespace

RegistrySandbox::RegistrySandbox() {
    std::string pattern = (std::filesystem::temp_directory_path() / "knobset-com-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        ADD_FAILURE() << "no temporary folder";
    }
    folder_ = pattern;
    file_ = folder_ + "/registry.reg";
    if (const char* value = std::getenv(variable)) {
        previous_ = value;
    }
    setenv(variable, file_.c_str(), 1);
}

RegistrySandbox::~RegistrySandbox() {
    if (previous_) {
        setenv(variable, previous_->c_str(), 1);
    } else {
        unsetenv(variable);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void RegistrySandbox::spoil() const {
    std::ofstream(file_) << "this is no registry\n";
}

void set_text(const std::u16string& path, const std::u16string& text, const WCHAR* valueName) {
    UniqueHkey key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                              key.Put(), nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key.Get(), valueName, 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR))),
              ERROR_SUCCESS);
}

std::optional<std::u16string> text_of(const std::u16string& path, const WCHAR* valueName) {
    UniqueHkey key;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_QUERY_VALUE, key.Put()) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    DWORD type = REG_NONE;
    DWORD size = 0;
    if (RegQueryValueExW(key.Get(), valueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_SZ) {
        return std::nullopt;
    }
    std::u16string text(size / sizeof(WCHAR), u'\0');
    if (RegQueryValueExW(key.Get(), valueName, nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                         &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    text.resize(size / sizeof(WCHAR));
    while (!text.empty() && text.back() == u'\0') {
        text.pop_back();
    }
    return text;
}

bool key_exists(const std::u16string& path) {
    UniqueHkey key;
    return RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, key.Put()) == ERROR_SUCCESS;
}

std::u16string widen(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

} // namespace knobset::test
