#include "comclass/class_factory.h"

#include "comclass/cached_object.h"

namespace comclass {

HRESULT ClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
    if (!object) {
        return E_POINTER;
    }
    *object = nullptr;
    if (outer && !IsEqualIID(riid, IID_IUnknown)) {
        return CLASS_E_NOAGGREGATION;
    }
    return m_creator(outer, riid, object);
}

HRESULT ClassFactory::LockServer(BOOL lock) {
    if (lock) {
        DllModule::LockModule();
    } else {
        DllModule::UnlockModule();
    }
    return S_OK;
}

HRESULT CreateClassObject(InstanceCreatorFunction creator, IUnknown** classObject) noexcept {
    *classObject = nullptr;
    CachedObject<ClassFactory>* factory = nullptr;
    try {
        factory = new CachedObject<ClassFactory>();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    factory->SetCreator(creator);
    if (HRESULT hr = factory->Construct(); FAILED(hr)) {
        delete factory;
        return hr;
    }
    factory->AddRef();
    *classObject = factory->GetIdentity();
    return S_OK;
}

} // namespace comclass
