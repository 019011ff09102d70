// An object of class T with its own IUnknown. Its lifetime policy says when it counts in
// the module's lock count; a standalone object counts from construction to destruction.
#pragma once

#include "comclass/dll_module.h"
#include "comclass/final_construct.h"
#include "platform/unknown.h"

#include <utility>

namespace comclass {

template <class T, class Lifetime>
class ObjectOf final : public T {
public:
    template <class... Args>
    explicit ObjectOf(Args&&... args) : T(std::forward<Args>(args)...) {
        Lifetime::Created();
    }
    ~ObjectOf() override {
        this->FinalRelease();
        Lifetime::Destroyed();
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        return this->InternalQueryInterface(riid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override {
        const ULONG count = this->InternalAddRef();
        Lifetime::AddedRef(count);
        return count;
    }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG count = this->InternalRelease();
        if (count == 0) {
            this->StabilizeForDestruction();
            delete this;
        } else {
            Lifetime::Released(count);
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

    // As Construct, but the reference held for FinalConstruct stays, for the creator to
    // adopt: a new object needs no interlocked step before it is handed out. On failure
    // the creator deletes the object.
    HRESULT ConstructOwned() noexcept {
        this->InternalFirstRef();
        return RunFinalConstruct(*this);
    }
};

// Counts in the module's lock count for as long as it exists.
struct LockedWhileAlive {
    static void Created() noexcept { DllModule::LockModule(); }
    static void Destroyed() noexcept { DllModule::UnlockModule(); }
    static void AddedRef(ULONG) noexcept {}
    static void Released(ULONG) noexcept {}
};

template <class T>
using ComObject = ObjectOf<T, LockedWhileAlive>;

} // namespace comclass
