// An owning reference to a COM interface: the one place in this library that pairs
// AddRef and Release.
#pragma once

#include "platform/unknown.h"

#include <utility>

namespace knobset::com {

template <class Interface>
class ComRef {
public:
    ComRef() = default;
    // Takes over a reference the caller already holds.
    explicit ComRef(Interface* adopted) : pointer_(adopted) {}
    // A reference of its own to what another holder holds.
    static ComRef share(Interface* shared) {
        if (shared) {
            shared->AddRef();
        }
        return ComRef(shared);
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ComRef(ComRef&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    ComRef& operator=(ComRef&& other) noexcept {
        ComRef(std::move(other)).swap(*this);
        return *this;
    }
    ~ComRef() { reset(); }

    Interface* get() const { return pointer_; }
    Interface* operator->() const { return pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }

    // For out-parameters: drops what is held and lends the slot.
    Interface** put() {
        reset();
        return &pointer_;
    }
    void** put_void() { return reinterpret_cast<void**>(put()); }

    Interface* detach() { return std::exchange(pointer_, nullptr); }
    void reset() {
        if (pointer_) {
            std::exchange(pointer_, nullptr)->Release();
        }
    }
    void swap(ComRef& other) noexcept { std::swap(pointer_, other.pointer_); }

private:
    Interface* pointer_ = nullptr;
};

} // namespace knobset::com
