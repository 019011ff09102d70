// Error information: the object CreateErrorInfo makes, and the one slot per thread that
// SetErrorInfo fills and GetErrorInfo empties.
#include "platform/automation.h"
#include "platform/com_ptr.h"
#include "platform/out_of_memory.h"
#include "platform/ref_counted.h"

#include <mutex>
#include <new>
#include <string>

namespace {

// A string field that may be unset (null), as distinct from empty.
class OptionalText {
public:
    void assign(const OLECHAR* text) {
        isSet_ = text != nullptr;
        text_ = isSet_ ? std::u16string(text) : std::u16string();
    }
    HRESULT copy_to(BSTR* out) const {
        if (out == nullptr) {
            return E_INVALIDARG;
        }
        *out = nullptr;
        if (!isSet_) {
            return S_OK;
        }
        *out = SysAllocStringLen(text_.data(), static_cast<UINT>(text_.size()));
        return *out == nullptr ? E_OUTOFMEMORY : S_OK;
    }

private:
    std::u16string text_;
    bool isSet_ = false;
};

class ErrorInfo final : public knobset::platform::RefCounted<IErrorInfo, ICreateErrorInfo> {
public:
    HRESULT STDMETHODCALLTYPE GetGUID(GUID* guid) override {
        if (guid == nullptr) {
            return E_INVALIDARG;
        }
        std::lock_guard lock(mutex_);
        *guid = guid_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetSource(BSTR* source) override { return read(source_, source); }
    HRESULT STDMETHODCALLTYPE GetDescription(BSTR* description) override {
        return read(description_, description);
    }
    HRESULT STDMETHODCALLTYPE GetHelpFile(BSTR* helpFile) override {
        return read(helpFile_, helpFile);
    }
    HRESULT STDMETHODCALLTYPE GetHelpContext(DWORD* helpContext) override {
        if (helpContext == nullptr) {
            return E_INVALIDARG;
        }
        std::lock_guard lock(mutex_);
        *helpContext = helpContext_;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SetGUID(REFGUID guid) override {
        std::lock_guard lock(mutex_);
        guid_ = guid;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSource(LPOLESTR source) override { return write(source_, source); }
    HRESULT STDMETHODCALLTYPE SetDescription(LPOLESTR description) override {
        return write(description_, description);
    }
    HRESULT STDMETHODCALLTYPE SetHelpFile(LPOLESTR helpFile) override {
        return write(helpFile_, helpFile);
    }
    HRESULT STDMETHODCALLTYPE SetHelpContext(DWORD helpContext) override {
        std::lock_guard lock(mutex_);
        helpContext_ = helpContext;
        return S_OK;
    }

private:
    HRESULT read(const OptionalText& field, BSTR* out) {
        std::lock_guard lock(mutex_);
        return field.copy_to(out);
    }
    HRESULT write(OptionalText& field, const OLECHAR* text) {
        return knobset::platform::ResultOrOutOfMemory([&] {
            std::lock_guard lock(mutex_);
            field.assign(text);
            return S_OK;
        });
    }

    // The object may be handed between threads; its fields change under this lock.
    std::mutex mutex_;
    GUID guid_{};
    OptionalText source_;
    OptionalText description_;
    OptionalText helpFile_;
    DWORD helpContext_ = 0;
};

// The calling thread's current error information; released when the thread ends.
thread_local knobset::platform::ComPtr<IErrorInfo> t_errorSlot;

} // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** info) {
    if (info == nullptr) {
        return E_INVALIDARG;
    }
    *info = new (std::nothrow) ErrorInfo;
    return *info == nullptr ? E_OUTOFMEMORY : S_OK;
}

HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info) {
    if (reserved != 0) {
        return E_INVALIDARG;
    }
    t_errorSlot = knobset::platform::ComPtr<IErrorInfo>(info);
    return S_OK;
}

HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info) {
    if (reserved != 0 || info == nullptr) {
        return E_INVALIDARG;
    }
    *info = t_errorSlot.Detach();
    return *info == nullptr ? S_FALSE : S_OK;
}
