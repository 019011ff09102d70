// Standard marshalling lives in the proxy/stub runtime (libknobset-rpc.so), which links
// this library; this library finds it beside itself when first needed and keeps it.
#include "platform/com.h"
#include "platform/com_ptr.h"

#include <dlfcn.h>
#include <mutex>
#include <string>

namespace {

using StandardMarshalFunction = HRESULT (*)(IUnknown*, IMarshal**);
using DisconnectFunction = HRESULT (*)(IUnknown*);

struct Runtime {
    StandardMarshalFunction standardMarshal = nullptr;
    DisconnectFunction disconnect = nullptr;
};

std::string runtime_path() {
    Dl_info info{};
    const std::string name = "libknobset-rpc.so";
    if (::dladdr(reinterpret_cast<void*>(&CoGetStandardMarshal), &info) == 0 || !info.dli_fname) {
        return name;
    }
    const std::string self = info.dli_fname;
    const auto slash = self.rfind('/');
    return slash == std::string::npos ? name : self.substr(0, slash + 1) + name;
}

const Runtime& runtime() {
    static const Runtime loaded = [] {
        Runtime found;
        void* library = ::dlopen(runtime_path().c_str(), RTLD_NOW | RTLD_NODELETE);
        if (!library) {
            library = ::dlopen("libknobset-rpc.so", RTLD_NOW | RTLD_NODELETE);
        }
        if (library) {
            found.standardMarshal = reinterpret_cast<StandardMarshalFunction>(
                ::dlsym(library, "KnobsetRpcStandardMarshal"));
            found.disconnect = reinterpret_cast<DisconnectFunction>(
                ::dlsym(library, "KnobsetRpcDisconnectObject"));
        }
        return found;
    }();
    return loaded;
}

} // namespace

HRESULT WINAPI CoGetStandardMarshal(REFIID, LPUNKNOWN object, DWORD destContext, LPVOID, DWORD,
                                    LPMARSHAL* marshal) {
    if (!marshal) {
        return E_INVALIDARG;
    }
    *marshal = nullptr;
    if (destContext == MSHCTX_DIFFERENTMACHINE) {
        return E_INVALIDARG;
    }
    const Runtime& found = runtime();
    return found.standardMarshal ? found.standardMarshal(object, marshal) : CO_E_DLLNOTFOUND;
}

HRESULT WINAPI CoDisconnectObject(LPUNKNOWN object, DWORD) {
    if (!object) {
        return E_INVALIDARG;
    }
    knobset::platform::ComPtr<IMarshal> own;
    if (SUCCEEDED(object->QueryInterface(IID_IMarshal, own.PutVoid()))) {
        return own->DisconnectObject(0);
    }
    const Runtime& found = runtime();
    return found.disconnect ? found.disconnect(object) : S_OK;
}
