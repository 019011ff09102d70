// An owning reference to a COM object: one AddRef/Release pair per holder.
#pragma once

#include "platform/unknown.h"

#include <utility>

namespace comclass {

template <class T>
class ComPtr {
public:
    ComPtr() noexcept = default;
    ComPtr(std::nullptr_t) noexcept {}
    explicit ComPtr(T* object) noexcept : m_object(object) { addRef(); }
    ComPtr(const ComPtr& other) noexcept : m_object(other.m_object) { addRef(); }
    ComPtr(ComPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    ~ComPtr() { release(); }

    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(m_object, other.m_object);
        return *this;
    }

    T* Get() const noexcept { return m_object; }
    T* operator->() const noexcept { return m_object; }
    T& operator*() const noexcept { return *m_object; }
    explicit operator bool() const noexcept { return m_object != nullptr; }

    // For out-parameters: drops what is held and hands out the slot.
    T** Put() noexcept {
        release();
        return &m_object;
    }
    void** PutVoid() noexcept { return reinterpret_cast<void**>(Put()); }

    // Hands the reference to the caller.
    T* Detach() noexcept { return std::exchange(m_object, nullptr); }

    void Reset() noexcept { release(); }

    template <class Interface>
    HRESULT As(ComPtr<Interface>& target) const noexcept {
        return m_object->QueryInterface(uuidof<Interface>(), target.PutVoid());
    }

private:
    void addRef() const noexcept {
        if (m_object) {
            m_object->AddRef();
        }
    }
    void release() noexcept {
        if (T* object = std::exchange(m_object, nullptr)) {
            object->Release();
        }
    }

    T* m_object = nullptr;
};

} // namespace comclass
