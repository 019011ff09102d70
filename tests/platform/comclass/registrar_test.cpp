// The registrar over the registry: what scripts write, what unregistering removes, and
// that a script which does not parse writes nothing.
#include "comclass/registrar.h"
#include "comclass/registry_key.h"
#include "comclass/registry_script.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using comclass::RegistryKey;
using comclass::Text;

namespace {

// Everything the tests write lies below this key of the current user.
const WCHAR* const kTestRoot = OLESTR("Software\\KnobsetRegistrarTest");

Text testPath(const WCHAR* below) {
    Text path = kTestRoot;
    if (*below) {
        path += OLESTR("\\");
        path += below;
    }
    return path;
}

bool keyExists(const WCHAR* below) {
    RegistryKey key;
    return RegOpenKeyExW(HKEY_CURRENT_USER, testPath(below).c_str(), 0, KEY_READ, key.Put()) ==
           ERROR_SUCCESS;
}

void createKey(const WCHAR* below) {
    RegistryKey key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, testPath(below).c_str(), 0, nullptr, 0, KEY_WRITE,
                              nullptr, key.Put(), nullptr),
              ERROR_SUCCESS);
}

struct StoredValue {
    DWORD type = 0;
    std::vector<BYTE> bytes;
};

std::optional<StoredValue> readValue(const WCHAR* below, const WCHAR* name) {
    RegistryKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, testPath(below).c_str(), 0, KEY_READ, key.Put()) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    StoredValue value;
    DWORD size = 0;
    if (RegQueryValueExW(key.Get(), name, nullptr, &value.type, nullptr, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    value.bytes.resize(size);
    if (RegQueryValueExW(key.Get(), name, nullptr, &value.type, value.bytes.data(), &size) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    return value;
}

StoredValue text(const WCHAR* content) {
    const Text data = content;
    const auto* begin = reinterpret_cast<const BYTE*>(data.c_str());
    return {REG_SZ, {begin, begin + (data.size() + 1) * sizeof(WCHAR)}};
}
StoredValue number(DWORD content) {
    const auto* begin = reinterpret_cast<const BYTE*>(&content);
    return {REG_DWORD, {begin, begin + sizeof content}};
}

class RegistrarTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, kTestRoot);
        ASSERT_EQ(registrar.AddReplacement(OLESTR("MODULE"), OLESTR("C:\\it's\\x.dll")), S_OK);
        ASSERT_EQ(registrar.AddReplacement(OLESTR("APPID"), OLESTR("{A}")), S_OK);
    }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, kTestRoot); }

    HRESULT run(const WCHAR* script, bool doRegister) {
        return registrar.RunScript(script, doRegister);
    }

    comclass::Registrar registrar;
};

struct ExpectedValue {
    const WCHAR* key;
    const WCHAR* name; // null: the default value
    StoredValue value;
};

TEST_F(RegistrarTest, RegisteringWritesKeysAndValues) {
    const WCHAR* script = OLESTR(R"(
        HKCU
        {
            NoRemove Software
            {
                KnobsetRegistrarTest = s 'root'
                {
                    'With Space' = s 'it''s here'
                    Module = s '%MODULE%'
                    {
                        val ThreadingModel = s 'Both'
                        val Count = d '42'
                        val Mask = d '0x1F'
                        val Blob = b '00A1ff'
                    }
                    Id%APPID% = s '100%% %APPID%'
                    Empty
                }
            }
        }
        HKEY_CURRENT_USER
        {
            'Software\KnobsetRegistrarTest\Long' = s 'long root name'
        })");
    ASSERT_EQ(run(script, true), S_OK);

    const ExpectedValue expected[] = {
        {OLESTR(""), nullptr, text(OLESTR("root"))},
        {OLESTR("With Space"), nullptr, text(OLESTR("it's here"))},
        {OLESTR("Module"), nullptr, text(OLESTR("C:\\it's\\x.dll"))},
        {OLESTR("Module"), OLESTR("ThreadingModel"), text(OLESTR("Both"))},
        {OLESTR("Module"), OLESTR("Count"), number(42)},
        {OLESTR("Module"), OLESTR("Mask"), number(0x1F)},
        {OLESTR("Module"), OLESTR("Blob"), {REG_BINARY, {0x00, 0xA1, 0xFF}}},
        {OLESTR("Id{A}"), nullptr, text(OLESTR("100% {A}"))},
        {OLESTR("Long"), nullptr, text(OLESTR("long root name"))},
    };
    for (const ExpectedValue& e : expected) {
        SCOPED_TRACE(testing::Message() << "key #" << (&e - expected));
        const auto stored = readValue(e.key, e.name);
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->type, e.value.type);
        EXPECT_EQ(stored->bytes, e.value.bytes);
    }
    EXPECT_TRUE(keyExists(OLESTR("Empty")));
    EXPECT_FALSE(readValue(OLESTR("Empty"), nullptr).has_value());
}

TEST_F(RegistrarTest, ForceRemoveAndDeleteClearOldContentOnRegistering) {
    createKey(OLESTR("Forced\\Stale"));
    createKey(OLESTR("Doomed\\Child"));
    createKey(OLESTR("Kept\\Old"));
    const WCHAR* script = OLESTR(R"(
        HKCU { Software { KnobsetRegistrarTest {
            ForceRemove Forced { Fresh }
            Delete Doomed
            Kept { New }
        } } })");
    ASSERT_EQ(run(script, true), S_OK);
    EXPECT_FALSE(keyExists(OLESTR("Forced\\Stale")));
    EXPECT_TRUE(keyExists(OLESTR("Forced\\Fresh")));
    EXPECT_FALSE(keyExists(OLESTR("Doomed")));
    EXPECT_TRUE(keyExists(OLESTR("Kept\\Old")));
    EXPECT_TRUE(keyExists(OLESTR("Kept\\New")));
}

TEST_F(RegistrarTest, UnregisteringRemovesWhatTheScriptOwns) {
    const WCHAR* script = OLESTR(R"(
        HKCU { NoRemove Software { NoRemove KnobsetRegistrarTest {
            Plain = s 'p' { Child }
            Shared { Mine }
            ForceRemove Forced { Mine }
            NoRemove Fixed { Mine = s 'm' }
            Values { val Gone = s 'g' }
        } } })");
    ASSERT_EQ(run(script, true), S_OK);
    createKey(OLESTR("Shared\\Foreign"));
    createKey(OLESTR("Forced\\Foreign"));
    createKey(OLESTR("Values\\Foreign"));

    ASSERT_EQ(run(script, false), S_OK);
    struct Expectation {
        const WCHAR* key;
        bool exists;
    };
    const Expectation expectations[] = {
        {OLESTR(""), true},       // NoRemove
        {OLESTR("Plain"), false}, // empty once its subkey went
        {OLESTR("Shared"), true}, // still holds a subkey the script did not write
        {OLESTR("Shared\\Foreign"), true},
        {OLESTR("Shared\\Mine"), false},
        {OLESTR("Forced"), false}, // deleted whole, foreign subkey and all
        {OLESTR("Fixed"), true},
        {OLESTR("Fixed\\Mine"), false},
        {OLESTR("Values"), true},
    };
    for (const Expectation& e : expectations) {
        EXPECT_EQ(keyExists(e.key), e.exists) << "key #" << (&e - expectations);
    }
    EXPECT_FALSE(readValue(OLESTR("Values"), OLESTR("Gone")).has_value());
    // Unregistering again finds nothing to remove and is no error.
    EXPECT_EQ(run(script, false), S_OK);
}

TEST_F(RegistrarTest, MalformedScriptsFailAndWriteNothing) {
    struct Case {
        const WCHAR* script;
        HRESULT expected;
    };
    const HRESULT syntax = comclass::ScriptSyntaxError();
    const Case cases[] = {
        {OLESTR("HKCU { Software { KnobsetRegistrarTest { A } }"), syntax}, // unclosed block
        {OLESTR("HKCU { Software { KnobsetRegistrarTest { A } } } }"),
         comclass::ScriptUnknownRoot()}, // stray brace
        {OLESTR("HKCU { Software { KnobsetRegistrarTest = s 'open } } }"), syntax},
        {OLESTR("HKCU { Software { KnobsetRegistrarTest = s 'a'b } }"), syntax},
        {OLESTR("HKCU { Software { KnobsetRegistrarTest = } }"), syntax},
        {OLESTR("HKCU { Software { KnobsetRegistrarTest = q 'x' } }"), syntax},
        {OLESTR("HKCU { Software { KnobsetRegistrarTest { val V } } }"), syntax},
        {OLESTR("HKCU { Software { KnobsetRegistrarTest { val V = s } } }"), syntax},
        {OLESTR("HKCU { Software { KnobsetRegistrarTest { '' } } }"), syntax},
        {OLESTR("HKCU { Software { KnobsetRegistrarTest { Delete } } }"), syntax},
        {OLESTR("HKCU { Software { KnobsetRegistrarTest = s '50%' } }"), syntax},
        {OLESTR("HKCU { Software { KnobsetRegistrarTest = s '%NOPE%' } }"),
         comclass::ScriptUnknownReplacement()},
        {OLESTR("HKCU { Software { KnobsetRegistrarTest { val N = d '12x' } } }"),
         comclass::ScriptBadData()},
        {OLESTR("HKCU { Software { KnobsetRegistrarTest { val N = d '4294967296' } } }"),
         comclass::ScriptBadData()},
        {OLESTR("HKCU { Software { KnobsetRegistrarTest { val B = b 'ABC' } } }"),
         comclass::ScriptBadData()},
        {OLESTR("HKCU { Software { KnobsetRegistrarTest { val B = b 'zz' } } }"),
         comclass::ScriptBadData()},
        {OLESTR("HKCU { Software { KnobsetRegistrarTest } } HKXX { A }"),
         comclass::ScriptUnknownRoot()},
        {OLESTR("HKCU Software"), syntax},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case #" << (&c - cases));
        EXPECT_EQ(run(c.script, true), c.expected);
        EXPECT_FALSE(keyExists(OLESTR("")));
    }
}

// HKCU { Software { KnobsetRegistrarTest { k { k ... } } } }: keys nested levels deep.
Text nestedScript(size_t levels) {
    Text script = OLESTR("HKCU { Software { KnobsetRegistrarTest");
    for (size_t level = 2; level < levels; ++level) {
        script += OLESTR(" { k");
    }
    for (size_t level = 1; level < levels; ++level) {
        script += OLESTR(" }");
    }
    return script + OLESTR(" }");
}

size_t depthOf(const std::vector<comclass::ScriptKey>& keys) {
    size_t depth = 0;
    for (const comclass::ScriptKey* key = keys.empty() ? nullptr : &keys.front(); key;
         key = key->subkeys.empty() ? nullptr : &key->subkeys.front()) {
        ++depth;
    }
    return depth;
}

TEST_F(RegistrarTest, KeysNestAsDeepAsTheRegistryAllowsAndADeeperScriptIsASyntaxError) {
    std::vector<comclass::ScriptRoot> roots;
    ASSERT_EQ(comclass::ParseRegistryScript(nestedScript(512), {}, roots), S_OK);
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(depthOf(roots[0].keys), 512u);
    EXPECT_EQ(comclass::ParseRegistryScript(nestedScript(513), {}, roots),
              comclass::ScriptSyntaxError());
    EXPECT_TRUE(roots.empty());

    // Deep enough to overflow the stack of a parser without a bound.
    EXPECT_EQ(run(nestedScript(200'000).c_str(), true), comclass::ScriptSyntaxError());
    EXPECT_FALSE(keyExists(OLESTR("")));
}

TEST_F(RegistrarTest, KeywordsAndReplacementNamesIgnoreCase) {
    ASSERT_EQ(run(OLESTR("hkcu { software { noremove KnobsetRegistrarTest { VAL v = S '%appid%' "
                         "} } }"),
                  true),
              S_OK);
    const auto stored = readValue(OLESTR(""), OLESTR("v"));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->bytes, text(OLESTR("{A}")).bytes);
}

} // namespace
