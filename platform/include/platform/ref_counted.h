// Reference counting and QueryInterface for the platform's own COM objects, built from
// the list of interfaces an object implements.
#pragma once

#include "platform/interface_base.h"
#include "platform/unknown.h"

#include <atomic>
#include <type_traits>

namespace knobset::platform {

// Whether iid names Interface or an interface it extends.
template <class Interface>
bool answers(REFIID iid) {
    if (iid == uuidof<Interface>()) {
        return true;
    }
    if constexpr (std::is_same_v<Interface, IUnknown>) {
        return false;
    } else {
        using Base = typename InterfaceBase<Interface>::type;
        static_assert(std::is_base_of_v<Base, Interface>, "InterfaceBase names a wrong base");
        return answers<Base>(iid);
    }
}

// Created with one reference, deleted with the last. IUnknown is answered through the
// first interface of the list, which is therefore the object's identity.
template <class... Interfaces>
class RefCounted : public Interfaces... {
public:
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) {
            return E_POINTER;
        }
        if (!(offer<Interfaces>(iid, object) || ...)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

protected:
    RefCounted() = default;
    virtual ~RefCounted() = default;

private:
    template <class Interface>
    bool offer(REFIID iid, void** object) {
        if (!answers<Interface>(iid)) {
            return false;
        }
        *object = static_cast<Interface*>(this);
        return true;
    }

    std::atomic<ULONG> references_{1};
};

} // namespace knobset::platform
