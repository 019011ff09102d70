// Owners of the COM resources the tool holds: interface references, BSTRs, VARIANTs
// and the thread's apartment.
#pragma once

#include "platform/automation.h"
#include "platform/com.h"
#include "utf8.h"

#include <utility>

namespace knobset::tool {

// Owns one reference and releases it once; a move hands it over and copying is barred. No
// constructor takes a raw pointer, so a reference comes in through put or put_void, already
// counted by the callee.
template <class Interface>
class Ref {
public:
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    Ref& operator=(Ref&& other) noexcept {
        // The temporary takes other's pointer and the swap gives it the old one, which it releases
        // at the end of the statement; moving a Ref onto itself keeps its reference.
        Ref(std::move(other)).swap(*this);
        return *this;
    }
    ~Ref() {
        if (pointer_) {
            pointer_->Release();
        }
    }

    Interface* get() const { return pointer_; }
    Interface* operator->() const { return pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }

    // For an [out] argument: drops what is held first.
    Interface** put() {
        Ref().swap(*this);
        return &pointer_;
    }
    void** put_void() { return reinterpret_cast<void**>(put()); }

    template <class Other>
    HRESULT query(Ref<Other>& target) const {
        // Needs a held pointer, as null is not checked here. What target held is released before
        // the call.
        return pointer_->QueryInterface(uuidof<Other>(), target.put_void());
    }

private:
    void swap(Ref& other) noexcept { std::swap(pointer_, other.pointer_); }

    Interface* pointer_ = nullptr;
};

class Bstr {
public:
    Bstr() = default;
    explicit Bstr(WideView text)
        : text_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    ~Bstr() { SysFreeString(text_); }

    BSTR get() const { return text_; }
    BSTR* put() {
        SysFreeString(text_);
        // Cleared so that a call that fails without writing leaves nothing for the destructor to
        // free twice.
        text_ = nullptr;
        return &text_;
    }
    // A null BSTR is the empty string.
    WideView view() const { return text_ ? WideView(text_, SysStringLen(text_)) : WideView(); }

private:
    BSTR text_ = nullptr;
};

class Variant {
public:
    // VT_EMPTY from the start, so that VariantClear finds a valid type even when nothing was
    // stored.
    Variant() { VariantInit(&value_); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    ~Variant() { VariantClear(&value_); }

    static Variant text(WideView text) {
        Variant variant;
        variant.value_.vt = VT_BSTR;
        variant.value_.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        return variant;
    }
    static Variant boolean(bool value) {
        Variant variant;
        variant.value_.vt = VT_BOOL;
        // VARIANT_TRUE is -1, not 1, so the bool is mapped rather than assigned.
        variant.value_.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
        return variant;
    }
    static Variant number(LONG number) {
        Variant variant;
        variant.value_.vt = VT_I4;
        variant.value_.lVal = number;
        return variant;
    }
    // The bits are copied and the source is reset to VT_EMPTY, so only one of the two frees a
    // BSTR.
    Variant(Variant&& other) noexcept : value_(other.value_) { VariantInit(&other.value_); }

    const VARIANT& get() const { return value_; }
    VARIANT* put() {
        VariantClear(&value_);
        return &value_;
    }

private:
    VARIANT value_;
};

// COM on this thread for the holder's lifetime.
class Apartment {
public:
    Apartment() : result_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    Apartment(const Apartment&) = delete;
    Apartment& operator=(const Apartment&) = delete;
    ~Apartment() {
        // S_FALSE, for a thread already initialised, counts as success and needs its own
        // CoUninitialize; a failure such as RPC_E_CHANGED_MODE must not be balanced by one.
        if (SUCCEEDED(result_)) {
            CoUninitialize();
        }
    }
    HRESULT result() const { return result_; }

private:
    HRESULT result_;
};

} // namespace knobset::tool
