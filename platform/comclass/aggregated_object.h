// Class T as the inner object of an aggregate. The outer object holds the
// AggregatedObject's own, non-delegating IUnknown; every interface of T that it hands
// out delegates IUnknown to the outer object.
#pragma once

#include "comclass/dll_module.h"
#include "comclass/final_construct.h"
#include "platform/kernel.h"
#include "platform/unknown.h"

namespace comclass {

template <class T>
class ContainedObject final : public T {
public:
    explicit ContainedObject(IUnknown* outer) noexcept : m_outer(outer) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        return m_outer->QueryInterface(riid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return m_outer->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return m_outer->Release(); }

    IUnknown* GetControllingUnknown() override { return m_outer; }

private:
    IUnknown* m_outer; // not owned: the outer object owns us
};

template <class T>
class AggregatedObject final : public IUnknown {
public:
    explicit AggregatedObject(IUnknown* outer) : m_contained(outer) { DllModule::LockModule(); }
    ~AggregatedObject() {
        m_contained.FinalRelease();
        DllModule::UnlockModule();
    }
    AggregatedObject(const AggregatedObject&) = delete;
    AggregatedObject& operator=(const AggregatedObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object) {
            return E_POINTER;
        }
        if (IsEqualIID(riid, IID_IUnknown)) {
            AddRef();
            *object = static_cast<IUnknown*>(this);
            return S_OK;
        }
        return m_contained.InternalQueryInterface(riid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override {
        return static_cast<ULONG>(InterlockedIncrement(&m_refs));
    }
    ULONG STDMETHODCALLTYPE Release() override {
        const auto count = static_cast<ULONG>(InterlockedDecrement(&m_refs));
        if (count == 0) {
            InterlockedExchange(&m_refs, 1);
            delete this;
        }
        return count;
    }

    HRESULT Construct() noexcept {
        AddRef();
        const HRESULT result = RunFinalConstruct(m_contained);
        InterlockedDecrement(&m_refs);
        return result;
    }

private:
    LONG volatile m_refs = 0;
    ContainedObject<T> m_contained;
};

} // namespace comclass
