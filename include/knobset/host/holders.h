// Owners of what a host holds across the interfaces: references, BSTRs and VARIANTs.
#pragma once

#include "platform/automation.h"
#include "platform/com.h"

#include <string_view>
#include <utility>

namespace knobset {

// One interface reference, released when the holder goes.
template <class Interface>
class Ref {
public:
    Ref() = default;
    // Takes over a reference the caller already owns.
    explicit Ref(Interface* owned) noexcept : pointer_(owned) {}
    Ref(const Ref& other) noexcept : pointer_(other.pointer_) {
        if (pointer_) {
            pointer_->AddRef();
        }
    }
    Ref(Ref&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    Ref& operator=(Ref other) noexcept {
        std::swap(pointer_, other.pointer_);
        return *this;
    }
    ~Ref() {
        if (pointer_) {
            pointer_->Release();
        }
    }

    // A new reference on a pointer the caller keeps.
    static Ref share(Interface* borrowed) noexcept {
        if (borrowed) {
            borrowed->AddRef();
        }
        return Ref(borrowed);
    }

    Interface* get() const noexcept { return pointer_; }
    Interface* operator->() const noexcept { return pointer_; }
    explicit operator bool() const noexcept { return pointer_ != nullptr; }

    // For an [out] argument: drops what is held first.
    Interface** put() noexcept {
        *this = Ref();
        return &pointer_;
    }
    void** put_void() noexcept { return reinterpret_cast<void**>(put()); }

private:
    Interface* pointer_ = nullptr;
};

// One BSTR, freed when the holder goes. A null BSTR reads as the empty string.
class Bstr {
public:
    Bstr() = default;
    explicit Bstr(std::basic_string_view<OLECHAR> text)
        : text_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    Bstr(Bstr&& other) noexcept : text_(std::exchange(other.text_, nullptr)) {}
    Bstr& operator=(Bstr&& other) noexcept {
        std::swap(text_, other.text_);
        return *this;
    }
    ~Bstr() { SysFreeString(text_); }

    BSTR get() const noexcept { return text_; }
    BSTR* put() noexcept {
        *this = Bstr();
        return &text_;
    }
    // Hands the BSTR to the caller, who frees it.
    BSTR release() noexcept { return std::exchange(text_, nullptr); }
    std::basic_string_view<OLECHAR> view() const noexcept {
        return text_ ? std::basic_string_view<OLECHAR>(text_, SysStringLen(text_))
                     : std::basic_string_view<OLECHAR>();
    }

private:
    BSTR text_ = nullptr;
};

// One VARIANT, cleared when the holder goes.
class Variant {
public:
    Variant() noexcept { VariantInit(&value_); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    ~Variant() { VariantClear(&value_); }

    // Takes over text's BSTR.
    explicit Variant(Bstr&& text) noexcept : Variant() {
        value_.vt = VT_BSTR;
        value_.bstrVal = text.release();
    }
    explicit Variant(LONG number) noexcept : Variant() {
        value_.vt = VT_I4;
        value_.lVal = number;
    }

    const VARIANT& get() const noexcept { return value_; }
    VARIANT* put() noexcept {
        VariantClear(&value_);
        return &value_;
    }

private:
    VARIANT value_;
};

} // namespace knobset
