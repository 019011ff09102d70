// A standalone object of class T: its own IUnknown, counted in the module's lock count
// from construction to destruction.
#pragma once

#include "comclass/dll_module.h"
#include "comclass/final_construct.h"
#include "platform/unknown.h"

#include <utility>

namespace comclass {

template <class T>
class ComObject final : public T {
public:
    template <class... Args>
    explicit ComObject(Args&&... args) : T(std::forward<Args>(args)...) {
        DllModule::LockModule();
    }
    ~ComObject() override {
        this->FinalRelease();
        DllModule::UnlockModule();
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        return this->InternalQueryInterface(riid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return this->InternalAddRef(); }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG count = this->InternalRelease();
        if (count == 0) {
            this->StabilizeForDestruction();
            delete this;
        }
        return count;
    }

    IUnknown* GetControllingUnknown() override { return this->GetIdentity(); }

    // With a reference held for the duration, so that FinalConstruct may hand the object
    // around; afterwards the count is back at zero and nothing is destroyed.
    HRESULT Construct() noexcept {
        this->InternalAddRef();
        const HRESULT result = RunFinalConstruct(*this);
        this->InternalRelease();
        return result;
    }
};

} // namespace comclass
