// An object kept in a cache that holds one reference of its own: the object counts in
// the module's lock count only while someone besides the cache holds it (a class object).
#pragma once

#include "comclass/dll_module.h"
#include "comclass/final_construct.h"
#include "platform/unknown.h"

namespace comclass {

template <class T>
class CachedObject final : public T {
public:
    ~CachedObject() override { this->FinalRelease(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        return this->InternalQueryInterface(riid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override {
        const ULONG count = this->InternalAddRef();
        if (count == 2) {
            DllModule::LockModule();
        }
        return count;
    }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG count = this->InternalRelease();
        if (count == 0) {
            this->StabilizeForDestruction();
            delete this;
        } else if (count == 1) {
            DllModule::UnlockModule();
        }
        return count;
    }

    IUnknown* GetControllingUnknown() override { return this->GetIdentity(); }

    HRESULT Construct() noexcept {
        this->InternalAddRef();
        const HRESULT result = RunFinalConstruct(*this);
        this->InternalRelease();
        return result;
    }
};

} // namespace comclass
