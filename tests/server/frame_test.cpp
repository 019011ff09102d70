// The server's frame linked into the test: registration with scripts the test supplies,
// and the proxy/stub table's own lookup.
#include "comclass/registry_script.h"
#include "knobset_module.h"
#include "platform/kernel.h"
#include "platform/unique_hkey.h"
#include "proxy_stub.h"
#include "registration.h"
#include "server_classes.h"

#include <gtest/gtest.h>

#include <vector>

using comclass::Text;

namespace {

constexpr LCID kGerman = 0x0407;
const WCHAR* const kTestRoot = OLESTR("Software\\KnobsetFrameTest");

// Hands out a script per id that writes a key named after the id, or a broken one for
// the chosen id; records the order and the thread locale it was asked under.
class StandInScripts final : public comclass::ScriptSource {
public:
    explicit StandInScripts(UINT brokenId) : m_brokenId(brokenId) {}

    HRESULT LoadScript(UINT id, Text& script) override {
        requested.push_back(id);
        localeSeen = GetThreadLocale();
        if (id == m_brokenId) {
            script = OLESTR("HKCU { Software { 'KnobsetFrameTest' { broken ");
            return S_OK;
        }
        const std::string number = std::to_string(id);
        script = OLESTR("HKCU { NoRemove Software { NoRemove KnobsetFrameTest { ") +
                 Text(number.begin(), number.end()) + OLESTR(" } } }");
        return S_OK;
    }

    std::vector<UINT> requested;
    LCID localeSeen = 0;

private:
    UINT m_brokenId;
};

bool scriptKeyExists(UINT id) {
    const std::string number = std::to_string(id);
    const Text path = Text(kTestRoot) + OLESTR("\\") + Text(number.begin(), number.end());
    knobset::platform::UniqueHkey key;
    return RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, key.Put()) == ERROR_SUCCESS;
}

class FrameRegistrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, kTestRoot);
        callerLocale = GetThreadLocale();
        ASSERT_TRUE(SetThreadLocale(kGerman));
    }
    void TearDown() override {
        KnobsetModule().SetScriptSource(nullptr);
        SetThreadLocale(callerLocale);
        RegDeleteTreeW(HKEY_CURRENT_USER, kTestRoot);
    }

    LCID callerLocale = 0;
};

TEST_F(FrameRegistrationTest, BrokenAppIdScriptFailsRegistrationAndRestoresTheLocale) {
    StandInScripts scripts(101);
    KnobsetModule().SetScriptSource(&scripts);
    EXPECT_EQ(RegisterKnobsetServer(), comclass::ScriptSyntaxError());
    EXPECT_EQ(GetThreadLocale(), kGerman);
    EXPECT_NE(scripts.localeSeen, kGerman) << "the scripts run under the system locale";
    EXPECT_EQ(scripts.requested, std::vector<UINT>{101});
}

TEST_F(FrameRegistrationTest, ClassScriptsRunInMapOrderUntilOneFails) {
    StandInScripts scripts(104);
    KnobsetModule().SetScriptSource(&scripts);
    EXPECT_EQ(RegisterKnobsetServer(), comclass::ScriptSyntaxError());
    EXPECT_EQ(GetThreadLocale(), kGerman);
    EXPECT_EQ(scripts.requested, (std::vector<UINT>{101, 105, 102, 106, 104}));
    for (UINT written : {101u, 105u, 102u, 106u}) {
        EXPECT_TRUE(scriptKeyExists(written)) << written;
    }
    EXPECT_FALSE(scriptKeyExists(103));
}

TEST_F(FrameRegistrationTest, UnregistrationRunsClassesFirstAndRestoresTheLocale) {
    StandInScripts scripts(101);
    KnobsetModule().SetScriptSource(&scripts);
    EXPECT_EQ(UnregisterKnobsetServer(), comclass::ScriptSyntaxError());
    EXPECT_EQ(GetThreadLocale(), kGerman);
    EXPECT_EQ(scripts.requested, (std::vector<UINT>{105, 102, 106, 104, 103, 101}));
}

TEST(ProxyStubTable, FindsEachInterfaceAtItsSortedPlace) {
    const IID* sorted[] = {&uuidof<ITrnKnobset_i>(),     &uuidof<ITrnKnobsetSection>(),
                           &uuidof<ITrnKnobsetParams>(), &uuidof<ITrnKnobsetSections>(),
                           &uuidof<ITrnKnobset>(),       &uuidof<ITrnKnobsetParam>()};
    for (ULONG expected = 0; expected < std::size(sorted); ++expected) {
        ULONG index = 99;
        EXPECT_TRUE(ProxyStubFindInterface(*sorted[expected], &index)) << expected;
        EXPECT_EQ(index, expected);
    }
    // The proxy/stub class is the first interface's IID.
    EXPECT_TRUE(IsEqualGUID(*sorted[0], kProxyStubClsid));

    const IID foreign[] = {
        uuidof<IUnknown>(),
        {0x00F82708, 0x82EE, 0x4457, {0xA7, 0xC4, 0x53, 0xCD, 0xF5, 0x21, 0xF9, 0x63}},
        {0xFFFFFFFF, 0xFFFF, 0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const IID& iid : foreign) {
        ULONG index = 0;
        EXPECT_FALSE(ProxyStubFindInterface(iid, &index));
    }
}

} // namespace
