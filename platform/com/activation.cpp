// Activation of in-process classes: the built-in classes of the platform first, then
// the library that HKCR\CLSID\{...}\InprocServer32 (or InprocHandler32) names.
#include "guid_text.h"
#include "library_table.h"
#include "registry_text.h"

#include "platform/com.h"
#include "platform/com_ptr.h"
#include "platform/msxml_classes.h"
#include "platform/out_of_memory.h"

namespace {

HRESULT get_registered_class_object(REFCLSID clsid, DWORD context, REFIID riid, LPVOID* object) {
    const std::u16string classKey = u"CLSID\\" + knobset::com::format_guid(clsid) + u"\\";
    for (const auto& [wanted, server] : {std::pair{CLSCTX_INPROC_SERVER, u"InprocServer32"},
                                         std::pair{CLSCTX_INPROC_HANDLER, u"InprocHandler32"}}) {
        if ((context & wanted) == 0) {
            continue;
        }
        std::u16string path;
        const LSTATUS status =
            knobset::com::read_default_text(HKEY_CLASSES_ROOT, classKey + server, path);
        if (status == ERROR_FILE_NOT_FOUND || status == ERROR_INVALID_DATA ||
            (status == ERROR_SUCCESS && path.empty())) {
            continue;
        }
        if (status != ERROR_SUCCESS) {
            return knobset::com::result_of_registry_failure(status);
        }
        return knobset::com::get_class_object_from(path, clsid, riid, object);
    }
    return REGDB_E_CLASSNOTREG;
}

} // namespace

// Local and remote servers do not exist on this platform; requests for them alone find
// no class. The server information is for remote activation only and is not used.
HRESULT WINAPI CoGetClassObject(REFCLSID clsid, DWORD context, COSERVERINFO*, REFIID riid,
                                LPVOID* object) {
    if (!object) {
        return E_INVALIDARG;
    }
    *object = nullptr;
    if ((context & CLSCTX_INPROC) == 0) {
        return REGDB_E_CLASSNOTREG;
    }
    if (HRESULT builtIn = MsxmlGetClassObject(clsid, riid, object);
        builtIn != CLASS_E_CLASSNOTAVAILABLE) {
        return builtIn;
    }
    // The registry and the library table work with strings and containers.
    return knobset::platform::ResultOrOutOfMemory(
        [&] { return get_registered_class_object(clsid, context, riid, object); });
}

HRESULT WINAPI CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID riid,
                                LPVOID* object) {
    if (!object) {
        return E_POINTER;
    }
    *object = nullptr;
    knobset::platform::ComPtr<IClassFactory> factory;
    if (HRESULT result =
            CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, factory.PutVoid());
        FAILED(result)) {
        return result;
    }
    return factory->CreateInstance(outer, riid, object);
}

void WINAPI CoFreeUnusedLibraries() {
    knobset::com::free_unused_libraries();
}

// Libraries go as soon as they may; there is no delay to wait out.
void WINAPI CoFreeUnusedLibrariesEx(DWORD, DWORD) {
    knobset::com::free_unused_libraries();
}
