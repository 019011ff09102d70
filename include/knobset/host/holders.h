// Owners of what a host holds across the interfaces: references, BSTRs and VARIANTs.
#pragma once

#include "platform/automation.h"
#include "platform/com.h"
#include "platform/com_ptr.h"
#include "platform/unique_bstr.h"
#include "platform/unique_variant.h"

#include <string_view>
#include <utility>

namespace knobset {

// One interface reference, released when the holder goes.
template <class Interface>
class Ref {
public:
    Ref() = default;
    // Takes over a reference the caller already owns.
    explicit Ref(Interface* owned) noexcept : ref_(platform::ComPtr<Interface>::Adopt(owned)) {}

    // A new reference on a pointer the caller keeps.
    static Ref share(Interface* borrowed) noexcept {
        Ref shared;
        shared.ref_ = platform::ComPtr<Interface>(borrowed);
        return shared;
    }

    Interface* get() const noexcept { return ref_.Get(); }
    Interface* operator->() const noexcept { return ref_.Get(); }
    explicit operator bool() const noexcept { return static_cast<bool>(ref_); }

    // For an [out] argument: drops what is held first.
    Interface** put() noexcept { return ref_.Put(); }
    void** put_void() noexcept { return ref_.PutVoid(); }

private:
    platform::ComPtr<Interface> ref_;
};

// One BSTR, freed when the holder goes. A null BSTR reads as the empty string.
class Bstr {
public:
    Bstr() = default;
    explicit Bstr(std::basic_string_view<OLECHAR> text)
        : text_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    Bstr(Bstr&& other) noexcept = default;
    Bstr& operator=(Bstr&& other) noexcept {
        std::swap(text_, other.text_);
        return *this;
    }

    BSTR get() const noexcept { return text_.Get(); }
    BSTR* put() noexcept { return text_.Put(); }
    // Hands the BSTR to the caller, who frees it.
    BSTR release() noexcept { return text_.Detach(); }
    std::basic_string_view<OLECHAR> view() const noexcept { return platform::ViewOf(text_.Get()); }

private:
    platform::UniqueBstr text_;
};

// One VARIANT, cleared when the holder goes.
class Variant {
public:
    Variant() = default;

    // Takes over text's BSTR.
    explicit Variant(Bstr&& text) noexcept {
        value_->vt = VT_BSTR;
        value_->bstrVal = text.release();
    }
    explicit Variant(LONG number) noexcept {
        value_->vt = VT_I4;
        value_->lVal = number;
    }

    const VARIANT& get() const noexcept { return value_.Get(); }
    VARIANT* put() noexcept { return value_.Put(); }

private:
    platform::UniqueVariant value_;
};

} // namespace knobset
