// An object on the test's stack whose references are counted, never owned: the count
// shows who still holds it.
#pragma once

#include "platform/unknown.h"

#include <atomic>

namespace knobset::test {

class CountedUnknown final : public IUnknown {
public:
    // held: the references the test itself holds from the start.
    explicit CountedUnknown(ULONG held = 0) : references_(held) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object) {
            return E_POINTER;
        }
        if (!IsEqualIID(riid, IID_IUnknown)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        *object = static_cast<IUnknown*>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override { return --references_; }

    ULONG references() const { return references_; }

private:
    std::atomic<ULONG> references_;
};

} // namespace knobset::test
