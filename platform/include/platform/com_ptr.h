// An owning reference to a COM object: one AddRef/Release pair per holder. Copying
// takes a reference of its own.
#pragma once

#include "platform/unique_holder.h"
#include "platform/unknown.h"

#include <cstddef>

namespace knobset::platform {

struct ReleaseReference {
    template <class T>
    void operator()(T* object) const noexcept {
        object->Release();
    }
};

template <class T>
using ComReference = NullablePolicy<T*, ReleaseReference>;

template <class T>
class ComPtr : public UniqueHolder<ComReference<T>> {
    using Base = UniqueHolder<ComReference<T>>;

public:
    constexpr ComPtr() noexcept = default;
    constexpr ComPtr(std::nullptr_t) noexcept {}
    // Takes a reference of its own on an object the caller keeps.
    explicit ComPtr(T* object) noexcept : Base(object) { addRef(); }
    ComPtr(const ComPtr& other) noexcept : ComPtr(other.Get()) {}
    ComPtr(ComPtr&& other) noexcept = default;
    ComPtr& operator=(ComPtr other) noexcept {
        Base::operator=(std::move(other));
        return *this;
    }
    ~ComPtr() = default;

    // Takes over a reference the caller already owns.
    static ComPtr Adopt(T* owned) noexcept {
        ComPtr result;
        result.Reset(owned);
        return result;
    }

    T* operator->() const noexcept { return this->Get(); }
    T& operator*() const noexcept { return *this->Get(); }

    void** PutVoid() noexcept { return reinterpret_cast<void**>(this->Put()); }

    template <class Interface>
    HRESULT As(ComPtr<Interface>& target) const noexcept {
        return this->Get()->QueryInterface(uuidof<Interface>(), target.PutVoid());
    }

private:
    void addRef() const noexcept {
        if (T* object = this->Get()) {
            object->AddRef();
        }
    }
};

} // namespace knobset::platform
