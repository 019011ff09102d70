// Class T as the inner object of an aggregate. The outer object holds the aggregate's
// own, non-delegating IUnknown; every interface of T that it hands out delegates
// IUnknown to the outer object.
#pragma once

#include "comclass/com_object.h"
#include "comclass/final_construct.h"
#include "comclass/implements.h"
#include "comclass/object_root.h"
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

// The non-delegating IUnknown: itself for IUnknown, otherwise what T implements.
template <class T>
class Aggregate : public ObjectRootOf<AtomicCount>, public Implements<IUnknown> {
public:
    explicit Aggregate(IUnknown* outer) noexcept : m_contained(outer) {}

    HRESULT FinalConstruct() { return RunFinalConstruct(m_contained); }
    void FinalRelease() { m_contained.FinalRelease(); }

    HRESULT InternalQueryInterface(REFIID riid, void** object) noexcept {
        const HRESULT own = Implements<IUnknown>::InternalQueryInterface(riid, object);
        return own == E_NOINTERFACE ? m_contained.InternalQueryInterface(riid, object) : own;
    }

private:
    ContainedObject<T> m_contained;
};

template <class T>
using AggregatedObject = ComObject<Aggregate<T>>;

} // namespace comclass
