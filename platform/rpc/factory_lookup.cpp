#include "factory_lookup.h"

#include "platform_interfaces.h"

#include "platform/com.h"
#include "platform/registry.h"

#include <string>

namespace knobset::rpc {
namespace {

bool proxy_stub_class(REFIID riid, CLSID& clsid) {
    OLECHAR iidText[39] = {};
    StringFromGUID2(riid, iidText, 39);
    const std::u16string key = u"Interface\\" + std::u16string(iidText) + u"\\ProxyStubClsid32";
    OLECHAR text[40] = {};
    DWORD size = sizeof text;
    if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, text,
                     &size) != ERROR_SUCCESS) {
        return false;
    }
    return SUCCEEDED(CLSIDFromString(text, &clsid));
}

} // namespace

HRESULT find_factory(REFIID riid, IPSFactoryBuffer** factory) {
    if (SUCCEEDED(platform_factory(riid, factory))) {
        return S_OK;
    }
    CLSID clsid{};
    if (!proxy_stub_class(riid, clsid)) {
        return E_NOINTERFACE;
    }
    const HRESULT result =
        CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IPSFactoryBuffer,
                         reinterpret_cast<void**>(factory));
    return SUCCEEDED(result) ? result : E_NOINTERFACE;
}

} // namespace knobset::rpc
