// Objects whose reference counts the marshalling tests watch: one that aggregates the
// free-threaded marshaler, one that has no marshaler at all.
#pragma once

#include "test_class.h"

#include "platform/com.h"
#include "platform/com_ptr.h"

#include <atomic>

namespace knobset::test {

class CountedObject : public ITestValue {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object) {
            return E_POINTER;
        }
        if (riid == IID_IUnknown || riid == uuidof<ITestValue>()) {
            AddRef();
            *object = static_cast<ITestValue*>(this);
            return S_OK;
        }
        return query_more(riid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    // The tests own these objects on the stack: the count only has to be watched.
    ULONG STDMETHODCALLTYPE Release() override { return --references_; }
    HRESULT STDMETHODCALLTYPE GetValue(LONG* value) override {
        *value = test_object_value;
        return S_OK;
    }

    ULONG references() const { return references_; }
    IUnknown* identity() { return static_cast<ITestValue*>(this); }

protected:
    virtual HRESULT query_more(REFIID, void** object) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ~CountedObject() = default;

private:
    std::atomic<ULONG> references_{1};
};

class PlainObject final : public CountedObject {};

class FreeThreadedObject final : public CountedObject {
public:
    FreeThreadedObject() {
        creation_ = CoCreateFreeThreadedMarshaler(identity(), marshaler_.Put());
    }
    FreeThreadedObject(const FreeThreadedObject&) = delete;
    FreeThreadedObject& operator=(const FreeThreadedObject&) = delete;

    HRESULT creation() const { return creation_; }
    IUnknown* inner() const { return marshaler_.Get(); }

private:
    HRESULT query_more(REFIID riid, void** object) override {
        if (riid == IID_IMarshal && marshaler_) {
            return marshaler_->QueryInterface(riid, object);
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    platform::ComPtr<IUnknown> marshaler_;
    HRESULT creation_ = E_FAIL;
};

} // namespace knobset::test
