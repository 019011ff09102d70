// Activation in the system's surrogate (Windows): with DllSurrogate on the class's AppID,
// CLSCTX_LOCAL_SERVER loads the server into a surrogate process and hands back a proxy.
#include "knobset/host.h"
#include "platform/unique_hkey.h"
#include "server_library.h"
#include "wine_differences.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using knobset::Ref;
using knobset::platform::UniqueHkey;

// The class's own id serves as its AppID.
std::wstring class_id() {
    wchar_t text[39] = {};
    StringFromGUID2(CLSID_TrnKnobset, text, 39);
    return text;
}
const std::wstring app_id = class_id();
const std::wstring class_key = L"CLSID\\" + app_id;
const std::wstring app_id_key = L"AppID\\" + app_id;

LONG set_string(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
    UniqueHkey opened;
    if (const LONG result = RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0,
                                            KEY_WRITE, nullptr, opened.Put(), nullptr);
        result != ERROR_SUCCESS) {
        return result;
    }
    return RegSetValueExW(opened.Get(), name, 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

// The class registered with an AppID that asks for the default surrogate, for the
// holder's lifetime.
class SurrogateAppId {
public:
    SurrogateAppId() {
        Server();
        set = set_string(class_key, L"AppID", app_id) == ERROR_SUCCESS &&
              set_string(app_id_key, L"DllSurrogate", L"") == ERROR_SUCCESS;
    }
    SurrogateAppId(const SurrogateAppId&) = delete;
    SurrogateAppId& operator=(const SurrogateAppId&) = delete;
    ~SurrogateAppId() {
        UniqueHkey opened;
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, class_key.c_str(), 0, KEY_WRITE, opened.Put()) ==
            ERROR_SUCCESS) {
            RegDeleteValueW(opened.Get(), L"AppID");
        }
        RegDeleteKeyW(HKEY_CLASSES_ROOT, app_id_key.c_str());
    }

    bool set = false;
};

TEST(Surrogate, LocalServerActivationAnswersThroughAProxy) {
    const SurrogateAppId registered;
    ASSERT_TRUE(registered.set);
    Ref<ITrnKnobset> remote;
    const HRESULT created = CoCreateInstance(CLSID_TrnKnobset, nullptr, CLSCTX_LOCAL_SERVER,
                                             IID_ITrnKnobset, remote.put_void());
    if (FAILED(created) && knobset::testing::running_under_wine()) {
        // Wine runs its 32-bit surrogate (syswow64\dllhost.exe) for the default
        // DllSurrogate whatever the server's and the caller's bitness.
        GTEST_SKIP() << "Wine does not run a 64-bit server in its default surrogate: "
                        "CLSCTX_LOCAL_SERVER with DllSurrogate on the AppID starts the 32-bit "
                        "dllhost.exe and fails with 0x"
                     << std::hex << static_cast<unsigned long>(created);
    }
    ASSERT_EQ(created, S_OK);
    // A proxy, not the object: only proxies carry the client's security.
    Ref<IClientSecurity> security;
    EXPECT_EQ(remote->QueryInterface(IID_IClientSecurity, security.put_void()), S_OK);
    // The object in the surrogate answers as one in process does before it is loaded.
    Ref<ITrnKnobset> local;
    ASSERT_EQ(CoCreateInstance(CLSID_TrnKnobset, nullptr, CLSCTX_INPROC_SERVER, IID_ITrnKnobset,
                               local.put_void()),
              S_OK);
    Ref<ITrnKnobsetSections> remote_sections;
    Ref<ITrnKnobsetSections> local_sections;
    EXPECT_EQ(remote->get_Sections(remote_sections.put()),
              local->get_Sections(local_sections.put()));
}

} // namespace
