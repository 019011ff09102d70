// The store's file: its text, its atomic replacement, other processes and bad files.
#include "platform/registry_file.h"
#include "registry_test_support.h"

#include <sys/wait.h>
#include <unistd.h>

namespace registry_test {
namespace {

using RegistryFile = Store;

void write_sample(HKEY root) {
    OpenKey key;
    ASSERT_EQ(RegCreateKeyExW(root, OLESTR("CLSID\\{6F0114C9-320B-46B6-9F17-14860B7A9B49}"), 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, key.Put(), nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(set_string(key.Get(), nullptr, u"TrnKnobset Class"), ERROR_SUCCESS);
    ASSERT_EQ(set_string(key.Get(), OLESTR("Quoted"), u"say \"hi\" to C:\\dir ünï"), ERROR_SUCCESS);
    const DWORD number = 42;
    ASSERT_EQ(RegSetValueExW(key.Get(), OLESTR("Number"), 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&number), sizeof number),
              ERROR_SUCCESS);
    const BYTE bytes[] = {1, 2, 0xFE};
    ASSERT_EQ(RegSetValueExW(key.Get(), OLESTR("Bytes"), 0, REG_BINARY, bytes, sizeof bytes),
              ERROR_SUCCESS);
    std::vector<BYTE> longer(40);
    for (std::size_t i = 0; i < longer.size(); ++i) {
        longer[i] = static_cast<BYTE>(i);
    }
    ASSERT_EQ(RegSetValueExW(key.Get(), OLESTR("Long"), 0, REG_BINARY, longer.data(),
                             static_cast<DWORD>(longer.size())),
              ERROR_SUCCESS);
    const auto multi = string_bytes(std::u16string(u"a\0b", 3));
    ASSERT_EQ(RegSetValueExW(key.Get(), OLESTR("Multi"), 0, REG_MULTI_SZ, multi.data(),
                             static_cast<DWORD>(multi.size())),
              ERROR_SUCCESS);
    const ULONGLONG big = 0x0102030405060708;
    ASSERT_EQ(RegSetValueExW(key.Get(), OLESTR("Big"), 0, REG_QWORD,
                             reinterpret_cast<const BYTE*>(&big), sizeof big),
              ERROR_SUCCESS);
    const char16_t bare[] = {u'n', u'o', u'n', u'u', u'l'};
    ASSERT_EQ(RegSetValueExW(key.Get(), OLESTR("Bare"), 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(bare), sizeof bare),
              ERROR_SUCCESS);
    OpenKey empty;
    ASSERT_EQ(RegCreateKeyExW(key.Get(), OLESTR("Programmable"), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, empty.Put(), nullptr),
              ERROR_SUCCESS);
}

// Every value of every key below root, as "path|name|type|bytes" lines.
void dump(HKEY key, const std::u16string& path, std::vector<std::u16string>& out) {
    for (DWORD index = 0;; ++index) {
        WCHAR name[256];
        DWORD nameLength = 256;
        BYTE data[512];
        DWORD size = sizeof data;
        DWORD type = 0;
        if (RegEnumValueW(key, index, name, &nameLength, nullptr, &type, data, &size) !=
            ERROR_SUCCESS) {
            break;
        }
        std::u16string line = path + u"|" + std::u16string(name, nameLength) + u"|" +
                              static_cast<char16_t>(u'0' + type) + u"|";
        line.append(reinterpret_cast<const char16_t*>(data), size / 2);
        line += static_cast<char16_t>(size % 2 ? data[size - 1] + 0x100 : 0);
        out.push_back(line);
    }
    for (const auto& child : subkey_names(key)) {
        OpenKey sub;
        ASSERT_EQ(RegOpenKeyExW(key, child.c_str(), 0, KEY_READ, sub.Put()), ERROR_SUCCESS);
        out.push_back(path + u"\\" + child);
        dump(sub.Get(), path + u"\\" + child, out);
    }
}

std::vector<std::u16string> dump_root(HKEY root) {
    std::vector<std::u16string> out;
    dump(root, u"", out);
    return out;
}

TEST_F(RegistryFile, WhatIsWrittenReadsBackTheSameFromAFreshFile) {
    write_sample(HKEY_CLASSES_ROOT);
    const auto written = dump_root(HKEY_CLASSES_ROOT);
    ASSERT_FALSE(written.empty());

    // Another file with the same text makes the store read it afresh.
    const auto copy = folder_ / "copy.reg";
    std::filesystem::copy_file(file_, copy);
    use(copy);
    EXPECT_EQ(dump_root(HKEY_CLASSES_ROOT), written);
}

TEST_F(RegistryFile, TheFileIsARegistryExportAPersonCanRead) {
    write_sample(HKEY_CLASSES_ROOT);
    const std::string text = file_text();
    EXPECT_TRUE(text.starts_with("Windows Registry Editor Version 5.00\n\n")) << text;
    const char* expected[] = {
        "[HKEY_CLASSES_ROOT\\CLSID]\n\n",
        "[HKEY_CLASSES_ROOT\\CLSID\\{6F0114C9-320B-46B6-9F17-14860B7A9B49}]\n"
        "@=\"TrnKnobset Class\"\n"
        "\"Quoted\"=\"say \\\"hi\\\" to C:\\\\dir ünï\"\n"
        "\"Number\"=dword:0000002a\n"
        "\"Bytes\"=hex:01,02,fe\n",
        "\"Multi\"=hex(7):61,00,00,00,62,00,00,00\n",
        "\"Big\"=hex(b):08,07,06,05,04,03,02,01\n",
        "\"Bare\"=hex(1):6e,00,6f,00,6e,00,75,00,6c,00\n",
        "[HKEY_CLASSES_ROOT\\CLSID\\{6F0114C9-320B-46B6-9F17-14860B7A9B49}\\Programmable]\n\n",
    };
    for (const char* line : expected) {
        EXPECT_NE(text.find(line), std::string::npos) << "missing:\n" << line << "\nin:\n" << text;
    }
    // Long hex data wraps with a backslash, as export files do.
    const auto longAt = text.find("\"Long\"=hex:00,01,");
    ASSERT_NE(longAt, std::string::npos);
    EXPECT_NE(text.find(",\\\n  ", longAt), std::string::npos);
    for (std::size_t start = 0; start < text.size();) {
        const auto end = text.find('\n', start);
        EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
        start = end + 1;
    }
}

TEST_F(RegistryFile, ChangesAreWrittenByRenameAndLeaveNoTemporaryFiles) {
    write_sample(HKEY_CLASSES_ROOT);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
        names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"registry.reg", "registry.reg.lock"}));
    EXPECT_EQ(std::filesystem::status(file_).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(RegistryFile, DefaultPathIsUnderTheDataHomeWithPrivateFolders) {
    unsetenv("KNOBSET_REGISTRY");
    const auto dataHome = folder_ / "data";
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    EXPECT_EQ(knobset::registry_file_status().path, (dataHome / "knobset/registry.reg").string());
    OpenKey key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, OLESTR("Here"), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, key.Put(), nullptr),
              ERROR_SUCCESS);
    unsetenv("XDG_DATA_HOME");
    EXPECT_TRUE(std::filesystem::exists(dataHome / "knobset/registry.reg"));
    EXPECT_EQ(std::filesystem::status(dataHome / "knobset").permissions() &
                  std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
}

TEST_F(RegistryFile, AnotherProcessSeesTheChangeAndItsChangesAreSeen) {
    OpenKey key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, OLESTR("Shared"), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, key.Put(), nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(set_string(key.Get(), OLESTR("From"), u"parent"), ERROR_SUCCESS);

    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        const bool sawParent = query_string(key.Get(), OLESTR("From")) == u"parent";
        const bool wrote = set_string(key.Get(), OLESTR("From"), u"child") == ERROR_SUCCESS;
        _exit(sawParent && wrote ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(query_string(key.Get(), OLESTR("From")), u"child");
}

TEST_F(RegistryFile, ABadFileFailsEveryOperationAndIsNeverReplaced) {
    write_sample(HKEY_CLASSES_ROOT);
    OpenKey key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, OLESTR("CLSID"), 0, KEY_ALL_ACCESS, key.Put()),
              ERROR_SUCCESS);
    const std::string bad = "Windows Registry Editor Version 5.00\n"
                            "\n"
                            "[HKEY_CLASSES_ROOT\\CLSID]\n"
                            "@=\"fine\"\n"
                            "\"Broken\"=dword:zz\n";
    write_file(bad);

    struct Case {
        const char* operation;
        LSTATUS result;
    };
    HKEY opened = nullptr;
    const Case cases[] = {
        {"open", RegOpenKeyExW(HKEY_CLASSES_ROOT, OLESTR("CLSID"), 0, KEY_READ, &opened)},
        {"query", RegQueryValueExW(key.Get(), nullptr, nullptr, nullptr, nullptr, nullptr)},
        {"enumerate", static_cast<LSTATUS>(
                          subkey_names(HKEY_CLASSES_ROOT).empty() ? ERROR_BADDB : ERROR_SUCCESS)},
        {"set", set_string(key.Get(), OLESTR("New"), u"lost?")},
        {"create", RegCreateKeyExW(HKEY_CLASSES_ROOT, OLESTR("Fresh"), 0, nullptr, 0,
                                   KEY_ALL_ACCESS, nullptr, &opened, nullptr)},
        {"delete value", RegDeleteValueW(key.Get(), nullptr)},
        {"delete tree", RegDeleteTreeW(HKEY_CLASSES_ROOT, OLESTR("CLSID"))},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result, ERROR_BADDB) << c.operation;
    }
    EXPECT_EQ(opened, nullptr);
    EXPECT_EQ(file_text(), bad) << "the bad file is kept byte for byte";

    const auto status = knobset::registry_file_status();
    EXPECT_EQ(status.path, file_.string());
    EXPECT_FALSE(status.readable);
    EXPECT_EQ(status.line, 5u);
    EXPECT_EQ(status.reason, "bad dword");
}

TEST_F(RegistryFile, FaultsAreReportedAtTheirLine) {
    struct Case {
        std::string text;
        unsigned line;
    };
    const std::string header = "Windows Registry Editor Version 5.00\n\n";
    const Case cases[] = {
        {"REGEDIT4\n", 1},
        {header + "\"Orphan\"=\"value\"\n", 3},
        {header + "[HKEY_NOWHERE\\X]\n", 3},
        {header + "[HKEY_CLASSES_ROOT\\X\n", 3},
        {header + "[HKEY_CLASSES_ROOT\\X]\n\"Open\"=\"no end\n", 4},
        {header + "[HKEY_CLASSES_ROOT\\X]\n\"Esc\"=\"\\n\"\n", 4},
        {header + "[HKEY_CLASSES_ROOT\\X]\n\"Hex\"=hex:01,0g\n", 4},
        {header + "[HKEY_CLASSES_ROOT\\X]\n\"Hex\"=hex:01,\\\n  02,\\\n  zz\n", 6},
        {header + "[HKEY_CLASSES_ROOT\\X]\n\"Gone\"=-\n", 4},
        {header + "[-HKEY_CLASSES_ROOT\\X]\n", 3},
        {header + "[HKEY_CLASSES_ROOT\\X]\n\"Utf\"=\"\xC3\x28\"\n", 4},
        {header + "[HKEY_CLASSES_ROOT\\X]\nstray text\n", 4},
    };
    for (const auto& c : cases) {
        write_file(c.text);
        const auto status = knobset::registry_file_status();
        EXPECT_FALSE(status.readable) << c.text;
        EXPECT_EQ(status.line, c.line) << c.text << status.reason;
        EXPECT_FALSE(status.reason.empty());
    }

    write_file(header + "; a comment\r\n[HKEY_CLASSES_ROOT\\X]\r\n\"Hex\"=hex:01,\\\r\n  02\r\n");
    const auto status = knobset::registry_file_status();
    EXPECT_TRUE(status.readable) << status.line << ": " << status.reason;
    OpenKey key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, OLESTR("X"), 0, KEY_READ, key.Put()), ERROR_SUCCESS);
    BYTE data[4];
    DWORD size = sizeof data;
    ASSERT_EQ(RegQueryValueExW(key.Get(), OLESTR("Hex"), nullptr, nullptr, data, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(data[1], 2);
}

TEST_F(RegistryFile, AMissingFileIsAnEmptyStore) {
    EXPECT_TRUE(knobset::registry_file_status().readable);
    EXPECT_TRUE(subkey_names(HKEY_CLASSES_ROOT).empty());
    OpenKey key;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, OLESTR("CLSID"), 0, KEY_READ, key.Put()),
              ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(std::filesystem::exists(file_)) << "reading creates no file";
}

} // namespace
} // namespace registry_test
