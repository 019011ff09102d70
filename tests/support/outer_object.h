// An outer object for aggregation tests: it answers IUnknown itself, hands every other
// interface on to its inner object, and records what the inner object delegates to it.
// It lives on the test's stack, so its count only records.
#pragma once

#include "platform/com_ptr.h"
#include "platform/unknown.h"

namespace knobset::testing {

class OuterObject final : public IUnknown {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        ++queries;
        if (IsEqualIID(riid, IID_IUnknown)) {
            *object = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return inner->QueryInterface(riid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }

    knobset::platform::ComPtr<IUnknown> inner;
    ULONG refs = 1;
    int queries = 0;
};

} // namespace knobset::testing
