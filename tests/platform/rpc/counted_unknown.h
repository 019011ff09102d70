// An object on the test's stack whose references are counted, never owned: the count
// shows what marshalled data still holds.
#pragma once

#include "platform/unknown.h"

#include <atomic>

namespace knobset::test {

class CountedUnknown final : public IUnknown {
public:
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
    std::atomic<ULONG> references_{1}; // the test's own
};

} // namespace knobset::test
