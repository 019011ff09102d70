// The root of every COM object of the server. Its reference count follows a counting
// policy: atomic for the objects any thread may call, plain for single-threaded ones.
// ObjectRoot, the root of the server's classes, also owns a critical section that is set
// up during creation (so that its failure fails the creation) and that no method enters.
#pragma once

#include "comclass/critical_section.h"
#include "platform/kernel.h"
#include "platform/unknown.h"

namespace comclass {

class AtomicCount {
public:
    ULONG Increment() noexcept { return static_cast<ULONG>(InterlockedIncrement(&m_value)); }
    ULONG Decrement() noexcept { return static_cast<ULONG>(InterlockedDecrement(&m_value)); }
    // Only while no other thread can reach the count: before the object is handed out,
    // or once it has reached zero. Then a plain store is enough.
    void Store(LONG value) noexcept { m_value = value; }

private:
    LONG volatile m_value = 0;
};

class PlainCount {
public:
    ULONG Increment() noexcept { return ++m_value; }
    ULONG Decrement() noexcept { return --m_value; }
    void Store(LONG value) noexcept { m_value = static_cast<ULONG>(value); }

private:
    ULONG m_value = 0;
};

template <class Count>
class ObjectRootOf {
public:
    ObjectRootOf() = default;
    ObjectRootOf(const ObjectRootOf&) = delete;
    ObjectRootOf& operator=(const ObjectRootOf&) = delete;

    // What the object's IUnknown answers to: the outer object when aggregated,
    // otherwise the object's own identity.
    virtual IUnknown* GetControllingUnknown() = 0;
    virtual ~ObjectRootOf() = default;

    // Creation steps a class may extend; see the creators.
    HRESULT FinalConstruct() { return S_OK; }
    void FinalRelease() {}

    // A root without a critical section has nothing to set up.
    HRESULT InitializeGuard() noexcept { return S_OK; }

    ULONG InternalAddRef() noexcept { return m_refs.Increment(); }
    ULONG InternalRelease() noexcept { return m_refs.Decrement(); }

    // The reference of the object's creator, before anyone else can see the object.
    void InternalFirstRef() noexcept { m_refs.Store(1); }

    // Once the count has reached zero: any AddRef/Release pair made while the object is
    // torn down must not bring it to zero again.
    void StabilizeForDestruction() noexcept { m_refs.Store(1); }

private:
    Count m_refs;
};

// Multi-threaded model: the root of the server's classes.
class ObjectRoot : public ObjectRootOf<AtomicCount> {
public:
    HRESULT InitializeGuard() noexcept { return m_guard.Init(); }

private:
    CriticalSection m_guard;
};

} // namespace comclass
