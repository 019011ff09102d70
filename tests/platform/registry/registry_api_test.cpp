// The registry functions as callers see them: results and sizes as on Windows.
#include "registry_test_support.h"

#include <cstring>
#include <string>
#include <thread>

namespace registry_test {
namespace {

using RegistryApi = Store;

// Takes one key through its life. It is created with its missing parents, reopened, read under
// several spellings, then loses a value. The handle in created stays open to the end and needs
// KEY_ALL_ACCESS, since the deletes at the bottom go through it.
TEST_F(RegistryApi, CreateOpenSetQueryDeleteRunAsOnWindows) {
    OpenKey created;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, OLESTR("CLSID\\{6F0114C9}\\InprocServer32"), 0,
                              nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                              created.Put(), &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    ASSERT_EQ(set_string(created.Get(), nullptr, u"/opt/libKnobset.so"), ERROR_SUCCESS);
    ASSERT_EQ(set_string(created.Get(), OLESTR("ThreadingModel"), u"Both"), ERROR_SUCCESS);

    OpenKey again;
    // The same path again must open the key, not make a new one. disposition still holds
    // REG_CREATED_NEW_KEY from the first call, so the next check also proves that this call wrote
    // it.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, OLESTR("CLSID\\{6F0114C9}\\InprocServer32"), 0,
                              nullptr, REG_OPTION_NON_VOLATILE, KEY_READ, nullptr, again.Put(),
                              &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);

    struct Case {
        LPCWSTR subKey;
        LPCWSTR value;
        LSTATUS result;
        std::u16string text;
    };
    // A null and an empty value name both mean the default value, value names ignore case, and one
    // trailing backslash on the path is accepted. The last row opens a key that exists only
    // because its child was created: the open succeeds, but it has no default value, so the query
    // answers ERROR_FILE_NOT_FOUND.
    const Case cases[] = {
        {OLESTR("CLSID\\{6F0114C9}\\InprocServer32"), nullptr, ERROR_SUCCESS,
         u"/opt/libKnobset.so"},
        {OLESTR("CLSID\\{6F0114C9}\\InprocServer32"), OLESTR(""), ERROR_SUCCESS,
         u"/opt/libKnobset.so"},
        {OLESTR("CLSID\\{6F0114C9}\\InprocServer32"), OLESTR("threadingmodel"), ERROR_SUCCESS,
         u"Both"},
        {OLESTR("CLSID\\{6F0114C9}\\InprocServer32\\"), OLESTR("ThreadingModel"), ERROR_SUCCESS,
         u"Both"},
        {OLESTR("CLSID\\{6F0114C9}\\InprocServer32"), OLESTR("Missing"), ERROR_FILE_NOT_FOUND, u""},
        {OLESTR("CLSID\\{6F0114C9}"), nullptr, ERROR_FILE_NOT_FOUND, u""},
    };
    for (const auto& c : cases) {
        OpenKey key;
        ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, c.subKey, 0, KEY_READ, key.Put()),
                  ERROR_SUCCESS);
        WCHAR buffer[64] = {};
        // The size goes in as the room in bytes and comes back as the bytes of the data. For
        // "Both" that is (4 + 1) * 2 = 10.
        DWORD size = sizeof buffer;
        EXPECT_EQ(RegQueryValueExW(key.Get(), c.value, nullptr, nullptr,
                                   reinterpret_cast<LPBYTE>(buffer), &size),
                  c.result);
        if (c.result == ERROR_SUCCESS) {
            EXPECT_EQ(std::u16string(buffer), c.text);
            EXPECT_EQ(size, (c.text.size() + 1) * sizeof(WCHAR)) << "sizes count the NUL";
        }
    }

    OpenKey missing;
    EXPECT_EQ(
        RegOpenKeyExW(HKEY_CLASSES_ROOT, OLESTR("CLSID\\{nothing}"), 0, KEY_READ, missing.Put()),
        ERROR_FILE_NOT_FOUND);
    // A failed open must leave the caller without a handle, not with a stale or half-made one.
    EXPECT_EQ(missing.Get(), nullptr);

    EXPECT_EQ(RegDeleteValueW(created.Get(), OLESTR("ThreadingModel")), ERROR_SUCCESS);
    // The second delete proves that the first one removed the value, and that a missing value is
    // reported rather than ignored.
    EXPECT_EQ(RegDeleteValueW(created.Get(), OLESTR("ThreadingModel")), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(query_string(created.Get(), OLESTR("ThreadingModel")), u"<missing>");
}

// Two writes under different spellings must reach one value, which keeps the name of the first
// write and the data of the second.
TEST_F(RegistryApi, NamesIgnoreCaseAndKeepTheCaseTheyWereCreatedWith) {
    OpenKey key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, OLESTR("Software\\MixedCase\\ÄrgerÜber"), 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, key.Put(), nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(set_string(key.Get(), OLESTR("CamelName"), u"first"), ERROR_SUCCESS);
    ASSERT_EQ(set_string(key.Get(), OLESTR("CAMELNAME"), u"second"), ERROR_SUCCESS);

    OpenKey other;
    // Ä and Ü are spelled in the other case here, so folding only the ASCII letters would not find
    // the key.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, OLESTR("SOFTWARE\\mixedcase\\ärgerüBER"), 0,
                            KEY_READ, other.Put()),
              ERROR_SUCCESS);
    EXPECT_EQ(query_string(other.Get(), OLESTR("camelname")), u"second");

    WCHAR name[32];
    DWORD nameLength = 32;
    ASSERT_EQ(RegEnumValueW(other.Get(), 0, name, &nameLength, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name, nameLength), u"CamelName");
    // Index 1 must be past the end: had CAMELNAME become a value of its own, it would be listed
    // here. nameLength now holds the 9 characters of the first answer instead of 32, which does
    // not matter as long as there is no second name to return.
    EXPECT_EQ(RegEnumValueW(other.Get(), 1, name, &nameLength, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);

    OpenKey software;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, OLESTR("software"), 0, KEY_READ, software.Put()),
              ERROR_SUCCESS);
    // The key was opened as "software", yet its child must be listed in the spelling it was
    // created with.
    EXPECT_EQ(subkey_names(software.Get()), std::vector<std::u16string>{u"MixedCase"});
}

TEST_F(RegistryApi, EnumerationListsSubkeysByNameIgnoringCase) {
    OpenKey parent;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, OLESTR("Order"), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, parent.Put(), nullptr),
              ERROR_SUCCESS);
    // The names tell three orders apart. Creation order would be beta, Alpha, GAMMA, and plain
    // character order Alpha, GAMMA, beta, because capitals come before small letters. Only an
    // order that ignores case gives Alpha, beta, GAMMA.
    for (LPCWSTR name : {OLESTR("beta"), OLESTR("Alpha"), OLESTR("GAMMA")}) {
        OpenKey child;
        ASSERT_EQ(RegCreateKeyExW(parent.Get(), name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  child.Put(), nullptr),
                  ERROR_SUCCESS);
    }
    EXPECT_EQ(subkey_names(parent.Get()),
              (std::vector<std::u16string>{u"Alpha", u"beta", u"GAMMA"}));

    DWORD subKeys = 0;
    DWORD longest = 0;
    // Starts at a number that is not the expected one, so that the 0 checked below must have been
    // written by the call.
    DWORD values = 7;
    ASSERT_EQ(RegQueryInfoKeyW(parent.Get(), nullptr, nullptr, nullptr, &subKeys, &longest, nullptr,
                               &values, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 3u);
    // The longest subkey names, Alpha and GAMMA, have 5 characters; the length leaves out the NUL.
    EXPECT_EQ(longest, 5u);
    EXPECT_EQ(values, 0u);
}

TEST_F(RegistryApi, TooSmallBuffersGiveMoreDataWithTheNeededSize) {
    OpenKey key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, OLESTR("Sizes"), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, key.Put(), nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(set_string(key.Get(), OLESTR("Text"), u"Knobset"), ERROR_SUCCESS);

    DWORD size = 0;
    DWORD type = REG_NONE;
    // Without a data buffer the call is a question about type and size, so it answers
    // ERROR_SUCCESS even though size came in as 0. "Knobset" takes (7 + 1) * 2 = 16 bytes.
    EXPECT_EQ(RegQueryValueExW(key.Get(), OLESTR("Text"), nullptr, &type, nullptr, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 16u);

    BYTE small[4] = {};
    size = sizeof small;
    // With a buffer that is too small the same query fails, but still reports the 16 bytes needed,
    // so a caller can allocate and try again.
    EXPECT_EQ(RegQueryValueExW(key.Get(), OLESTR("Text"), nullptr, nullptr, small, &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 16u);

    WCHAR name[4];
    DWORD nameLength = 4; // "Text" needs 5 with its NUL
    // The query above left 16 in size. Without this reset the next call would be told that the 4
    // bytes of small have room for 16.
    size = sizeof small;
    EXPECT_EQ(RegEnumValueW(key.Get(), 0, name, &nameLength, nullptr, nullptr, small, &size),
              ERROR_MORE_DATA);

    DWORD maxName = 0;
    DWORD maxData = 0;
    ASSERT_EQ(RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, &maxName, &maxData, nullptr, nullptr),
              ERROR_SUCCESS);
    // The two maxima count differently: the name in characters without its NUL, the data in bytes
    // with it. A caller that sizes a name buffer from maxName has to add one.
    EXPECT_EQ(maxName, 4u);
    EXPECT_EQ(maxData, 16u);
}

// The handle in leaf stays open while its key is refused deletion, deleted and created anew, so
// the test also shows what an open handle sees at each stage.
TEST_F(RegistryApi, DeleteKeyRefusesSubkeysAndDeleteTreeTakesThemAll) {
    OpenKey leaf;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, OLESTR("Tree\\Branch\\Leaf"), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, leaf.Put(), nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(set_string(leaf.Get(), nullptr, u"green"), ERROR_SUCCESS);

    EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, OLESTR("Tree\\Branch")), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, OLESTR("Tree\\Nothing")), ERROR_FILE_NOT_FOUND);
    // The refused delete of Branch must not have removed anything below it on the way.
    EXPECT_EQ(query_string(leaf.Get(), nullptr), u"green");

    EXPECT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, OLESTR("tree\\branch")), ERROR_SUCCESS);
    // Not found the second time: the tree delete took Branch itself and not just what was below
    // it.
    EXPECT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, OLESTR("Tree\\Branch")), ERROR_FILE_NOT_FOUND);

    WCHAR buffer[16];
    DWORD size = sizeof buffer;
    EXPECT_EQ(RegQueryValueExW(leaf.Get(), nullptr, nullptr, nullptr,
                               reinterpret_cast<LPBYTE>(buffer), &size),
              ERROR_KEY_DELETED);
    OpenKey recreated;
    // Puts a new key at the very path of the old handle. A check that only asked whether the path
    // exists would now let the old handle write into the new key.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, OLESTR("Tree\\Branch\\Leaf"), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, recreated.Put(), nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(set_string(leaf.Get(), nullptr, u"stale"), ERROR_KEY_DELETED)
        << "a handle of a deleted key stays deleted";

    // From the bottom up each key has no subkeys left when its turn comes, so the plain delete
    // that was refused above now works.
    EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, OLESTR("Tree\\Branch\\Leaf")), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, OLESTR("Tree\\Branch")), ERROR_SUCCESS);

    OpenKey tree;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, OLESTR("Tree"), 0, KEY_ALL_ACCESS, tree.Put()),
              ERROR_SUCCESS);
    // Tree gets both a value and a subkey, so that the delete with a null subkey has one of each
    // to clear. The counters below start at 1 so that their zeros must come from the query.
    ASSERT_EQ(set_string(tree.Get(), OLESTR("Kept"), u"no"), ERROR_SUCCESS);
    OpenKey child;
    ASSERT_EQ(RegCreateKeyExW(tree.Get(), OLESTR("Child"), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              child.Put(), nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteTreeW(tree.Get(), nullptr), ERROR_SUCCESS);
    DWORD subKeys = 1;
    DWORD values = 1;
    ASSERT_EQ(RegQueryInfoKeyW(tree.Get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr,
                               &values, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS)
        << "a null subkey empties the key but keeps it";
    EXPECT_EQ(subKeys, 0u);
    EXPECT_EQ(values, 0u);
}

TEST_F(RegistryApi, HandlesAreCheckedForValidityAndAccess) {
    // A number that no open or create handed out. It must be turned down with an error by a close
    // as well as by a write.
    const HKEY bogus = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x12345670));
    EXPECT_EQ(RegCloseKey(bogus), ERROR_INVALID_HANDLE);
    EXPECT_EQ(set_string(bogus, nullptr, u"x"), ERROR_INVALID_HANDLE);
    // Closing a root key succeeds and changes nothing: the create that follows uses the same root.
    EXPECT_EQ(RegCloseKey(HKEY_CLASSES_ROOT), ERROR_SUCCESS);

    // A plain HKEY, because the test closes it by hand and looks at the answers of both closes.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, OLESTR("ReadOnly"), 0, nullptr, 0, KEY_READ,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // Rights come from the access asked for in the call. Having just created the key does not give
    // this handle the right to write.
    EXPECT_EQ(set_string(key, nullptr, u"x"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE) << "closed twice";

    // A backslash in front is an error, unlike the one at the end that the first test of this file
    // opens with.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, OLESTR("\\ReadOnly"), 0, KEY_READ, &key),
              ERROR_BAD_PATHNAME);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, OLESTR("")), ERROR_ACCESS_DENIED)
        << "a root key cannot go";
}

TEST_F(RegistryApi, GetValueChecksTypesTerminatesStringsAndExpands) {
    OpenKey key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, OLESTR("Typed"), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, key.Put(), nullptr),
              ERROR_SUCCESS);
    const DWORD answer = 42;
    ASSERT_EQ(RegSetValueExW(key.Get(), OLESTR("Number"), 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&answer), sizeof answer),
              ERROR_SUCCESS);
    // Four bytes of text without a NUL, which RegSetValueExW stores as they are. RegGetValueW has
    // to add the end when it reads them.
    const char16_t unterminated[] = {u'a', u'b'};
    ASSERT_EQ(RegSetValueExW(key.Get(), OLESTR("Bare"), 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(unterminated), sizeof unterminated),
              ERROR_SUCCESS);
    // Variables are looked up in the environment of the process, so this has to be set before the
    // reads below and is removed at the end for the sake of later tests.
    setenv("KNOBSET_TEST_FOLDER", "/srv/knob", 1);
    const auto expandable = string_bytes(u"%KNOBSET_TEST_FOLDER%/x %UNSET_KNOBSET_NAME%");
    ASSERT_EQ(RegSetValueExW(key.Get(), OLESTR("Path"), 0, REG_EXPAND_SZ, expandable.data(),
                             static_cast<DWORD>(expandable.size())),
              ERROR_SUCCESS);

    DWORD number = 0;
    DWORD size = sizeof number;
    // Names subkey and value in one call on a root. The calls below pass a null subkey and read
    // from the open key itself.
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, OLESTR("Typed"), OLESTR("Number"), RRF_RT_DWORD,
                           nullptr, &number, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(number, 42u);
    WCHAR text[64] = {};
    // size is both input and output, so it is set again before each read; otherwise a call would
    // work with what the last one left.
    size = sizeof text;
    EXPECT_EQ(
        RegGetValueW(key.Get(), nullptr, OLESTR("Number"), RRF_RT_REG_SZ, nullptr, text, &size),
        ERROR_UNSUPPORTED_TYPE);

    size = sizeof text;
    ASSERT_EQ(RegGetValueW(key.Get(), nullptr, OLESTR("Bare"), RRF_RT_REG_SZ, nullptr, text, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(text), u"ab");
    // The stored 4 bytes become (2 + 1) * 2 = 6.
    EXPECT_EQ(size, 6u) << "the NUL the stored data lacked is counted";

    DWORD type = REG_NONE;
    size = sizeof text;
    ASSERT_EQ(RegGetValueW(key.Get(), nullptr, OLESTR("Path"), RRF_RT_REG_SZ, &type, text, &size),
              ERROR_SUCCESS);
    // Once expanded, the text is an ordinary string and is reported as REG_SZ although
    // REG_EXPAND_SZ was stored. A variable that is not set keeps its name and percent signs.
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(std::u16string(text), u"/srv/knob/x %UNSET_KNOBSET_NAME%");
    size = sizeof text;
    // RRF_NOEXPAND returns the stored text under its stored type, which also shows that the
    // earlier read expanded only its own copy.
    ASSERT_EQ(RegGetValueW(key.Get(), nullptr, OLESTR("Path"), RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                           &type, text, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_EXPAND_SZ);
    EXPECT_EQ(std::u16string(text), u"%KNOBSET_TEST_FOLDER%/x %UNSET_KNOBSET_NAME%");

    // Fills the buffer with a pattern so that every write shows. The call is told of 4 bytes where
    // 6 are needed: the first two characters must be zeroed, the third must keep 0xABAB, and size
    // must still report 6.
    std::memset(text, 0xAB, sizeof text);
    size = 4;
    EXPECT_EQ(RegGetValueW(key.Get(), nullptr, OLESTR("Bare"), RRF_RT_REG_SZ | RRF_ZEROONFAILURE,
                           nullptr, text, &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(text[0], 0);
    EXPECT_EQ(text[1], 0);
    EXPECT_EQ(text[2], 0xABAB) << "nothing written beyond the buffer the caller gave";
    unsetenv("KNOBSET_TEST_FOLDER");
}

// Each thread has a key of its own, but all of them change the same store. If two changes started
// from the same old state, the later one would drop the earlier, and a key or value would be
// missing from the counts below.
TEST_F(RegistryApi, ConcurrentWritersInOneProcessLoseNothing) {
    constexpr int writers = 4;
    constexpr int valuesEach = 10;
    std::vector<std::thread> threads;
    for (int writer = 0; writer < writers; ++writer) {
        threads.emplace_back([writer] {
            OpenKey key;
            const std::u16string name = u"Threads\\W" + std::u16string(1, u'0' + writer);
            if (RegCreateKeyExW(HKEY_CURRENT_USER, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                nullptr, key.Put(), nullptr) != ERROR_SUCCESS) {
                // No assertion is needed in the thread: a key that could not be created is missing
                // from the count of subkeys after the join.
                return;
            }
            for (int i = 0; i < valuesEach; ++i) {
                const std::u16string value(1, u'a' + i);
                set_string(key.Get(), value.c_str(), value);
            }
        });
    }
    for (auto& thread : threads) {
        // All writers must be done before the counts are read, and destroying a thread that was
        // not joined would end the process.
        thread.join();
    }
    OpenKey parent;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, OLESTR("Threads"), 0, KEY_READ, parent.Put()),
              ERROR_SUCCESS);
    // Checked before the loop, since with no subkeys the loop would check nothing and pass.
    ASSERT_EQ(subkey_names(parent.Get()).size(), static_cast<std::size_t>(writers));
    for (const auto& child : subkey_names(parent.Get())) {
        OpenKey key;
        ASSERT_EQ(RegOpenKeyExW(parent.Get(), child.c_str(), 0, KEY_READ, key.Put()),
                  ERROR_SUCCESS);
        DWORD values = 0;
        ASSERT_EQ(RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   &values, nullptr, nullptr, nullptr, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(values, static_cast<DWORD>(valuesEach)) << "in " << child.size();
    }
}

} // namespace
} // namespace registry_test
