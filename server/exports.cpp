// The library's four exports. The merged proxy/stub sees each call first.
#include "knobset_module.h"
#include "proxy_stub.h"
#include "registration.h"

STDAPI DllCanUnloadNow() {
    if (HRESULT hr = ProxyStubCanUnloadNow(); hr != S_OK) {
        return hr;
    }
    return comclass::DllModule::ModuleLockCount() == 0 ? S_OK : S_FALSE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
    if (!object) {
        return E_POINTER;
    }
    if (ProxyStubGetClassObject(clsid, riid, object) == S_OK) {
        return S_OK;
    }
    return KnobsetComModule().GetClassObject(clsid, riid, object);
}

STDAPI DllRegisterServer() {
    return RegisterKnobsetServer();
}

STDAPI DllUnregisterServer() {
    return UnregisterKnobsetServer();
}
