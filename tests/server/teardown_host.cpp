// A host that lets go of the server's objects late: in a global's destructor, which runs
// after the library's own static objects are gone, or not at all before it unloads the
// library. Run by teardown_test.cpp; exits 0 when the process ends cleanly.
//   teardown_host class-object    holds a class object in a global
//   teardown_host configuration   holds a loaded configuration object in a global
//   teardown_host free-library    unloads the library while holding a class object
#include "Knobset.h"
#include "comclass/com_ptr.h"
#include "crash_watch.h"
#include "platform/automation.h"
#include "platform/com.h"
#include "platform/kernel.h"
#include "platform/msxml.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace {

using comclass::ComPtr;
using GetClassObjectFunction = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);

// Released when the process exits, after the library's static teardown.
ComPtr<IUnknown> g_held;
// Held past FreeLibrary and never released again; kept where a leak checker sees it.
IClassFactory* g_abandoned = nullptr;

int Fail(const char* what, HRESULT hr = S_OK) {
    std::fprintf(stderr, "teardown host: %s (0x%08lx)\n", what, static_cast<unsigned long>(hr));
    return 1;
}

HMODULE LoadServer() {
    const std::string narrow = KNOBSET_SERVER_FILE;
    const std::basic_string<WCHAR> file(narrow.begin(), narrow.end());
    return LoadLibraryW(file.c_str());
}

HRESULT ClassObject(HMODULE server, IClassFactory** factory) {
    // Through void*: the generic function pointer type is not the export's own.
    const auto getClassObject = reinterpret_cast<GetClassObjectFunction>(
        reinterpret_cast<void*>(GetProcAddress(server, "DllGetClassObject")));
    if (!getClassObject) {
        return E_NOINTERFACE;
    }
    return getClassObject(uuidof<TrnKnobset>(), IID_IClassFactory,
                          reinterpret_cast<void**>(factory));
}

// A configuration with a section and a param, so that every kind of object is held.
HRESULT LoadConfiguration(ITrnKnobset_i* loader) {
    ComPtr<IXMLDOMDocument2> document;
    if (HRESULT hr = CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER,
                                      uuidof<IXMLDOMDocument2>(), document.PutVoid());
        FAILED(hr)) {
        return hr;
    }
    BSTR property = SysAllocString(OLESTR("SelectionNamespaces"));
    VARIANT namespaces;
    namespaces.vt = VT_BSTR;
    namespaces.bstrVal = SysAllocString(OLESTR("xmlns:plugin='urn:knobset:plugin'"));
    HRESULT hr = document->setProperty(property, namespaces);
    SysFreeString(property);
    VariantClear(&namespaces);
    if (FAILED(hr)) {
        return hr;
    }
    BSTR xml = SysAllocString(
        OLESTR("<host xmlns:plugin='urn:knobset:plugin'><plugin:config>"
               "<plugin:section name='Ui'><plugin:param key='Label'>Mix</plugin:param>"
               "</plugin:section></plugin:config></host>"));
    VARIANT_BOOL loaded = VARIANT_FALSE;
    hr = document->loadXML(xml, &loaded);
    SysFreeString(xml);
    if (FAILED(hr) || loaded != VARIANT_TRUE) {
        return FAILED(hr) ? hr : E_FAIL;
    }
    return loader->Initialize(document.Get());
}

int HoldConfiguration(IClassFactory* factory) {
    ComPtr<ITrnKnobset_i> loader;
    if (HRESULT hr = factory->CreateInstance(nullptr, uuidof<ITrnKnobset_i>(), loader.PutVoid());
        FAILED(hr)) {
        return Fail("no configuration object", hr);
    }
    if (HRESULT hr = LoadConfiguration(loader.Get()); FAILED(hr)) {
        return Fail("the configuration did not load", hr);
    }
    g_held = ComPtr<IUnknown>(loader.Get());
    return 0;
}

int Run(std::string_view scenario) {
    const HMODULE server = LoadServer();
    if (!server) {
        return Fail("the server does not load");
    }
    IClassFactory* factory = nullptr;
    if (HRESULT hr = ClassObject(server, &factory); FAILED(hr)) {
        return Fail("no class object", hr);
    }
    if (scenario == "class-object") {
        g_held = ComPtr<IUnknown>(factory);
        factory->Release();
        return 0;
    }
    if (scenario == "configuration") {
        const int result = HoldConfiguration(factory);
        factory->Release();
        return result;
    }
    if (scenario == "free-library") {
        // The reference stays with the host, which never uses it again.
        g_abandoned = factory;
        FreeLibrary(server);
        return teardown_host::FaultSeen() ? Fail("a fault while the library unloaded") : 0;
    }
    factory->Release();
    return Fail("unknown scenario");
}

} // namespace

int main(int argc, char** argv) {
    teardown_host::WatchForFaults();
    if (argc != 2) {
        return Fail("usage: teardown_host class-object|configuration|free-library");
    }
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
        return Fail("COM does not start");
    }
    const int result = Run(argv[1]);
    CoUninitialize();
    return result;
}
