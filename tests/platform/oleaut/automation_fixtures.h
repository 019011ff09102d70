// Holders and fakes shared by the automation tests.
#pragma once

#include "platform/automation.h"
#include "platform/unique_bstr.h"
#include "platform/unique_variant.h"

#include <string>

namespace knobset::testing {

using Text = std::basic_string<OLECHAR>;

inline Text text_of(BSTR string) {
    return Text(string, SysStringLen(string));
}

using Bstr = platform::UniqueBstr;
using Variant = platform::UniqueVariant;

// A new BSTR of text, embedded NULs included.
inline Bstr bstr_of(const Text& text) {
    return Bstr(SysAllocStringLen(text.data(), static_cast<UINT>(text.size())));
}

// An object that counts its references and answers IDispatch only when asked to.
class CountingObject : public IDispatch {
public:
    explicit CountingObject(bool answersDispatch = true) : answersDispatch_(answersDispatch) {}

    ULONG references() const { return references_; }
    IUnknown* unknown() { return this; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (IsEqualIID(riid, IID_IUnknown) ||
            (answersDispatch_ && IsEqualIID(riid, IID_IDispatch))) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override { return --references_; }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }

private:
    // Starts at 1: the test's own reference.
    ULONG references_ = 1;
    bool answersDispatch_;
};

} // namespace knobset::testing
