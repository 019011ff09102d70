// An enumerator over an array of elements (IEnumVARIANT over VARIANTs, or any IEnumXXX of
// the same shape). Single-threaded: its reference count is a plain integer, and it has
// no free-threaded marshaler, so another apartment reaches it through the standard proxy.
// It either owns a private copy of its array or shares the array of an owner object that
// it keeps alive. Every live enumerator counts in the module's lock count.
#pragma once

#include "comclass/com_ptr.h"
#include "comclass/dll_module.h"
#include "platform/automation.h"
#include "platform/unknown.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>

namespace comclass {

// How VARIANT elements are copied and destroyed.
struct VariantCopyPolicy {
    static void Init(VARIANT* element) noexcept { element->vt = VT_EMPTY; }
    static HRESULT Copy(VARIANT* destination, VARIANT* source) noexcept {
        return VariantCopy(destination, source);
    }
    static void Destroy(VARIANT* element) noexcept { VariantClear(element); }
};

enum EnumeratorFlags : unsigned {
    EnumeratorShares = 0,
    EnumeratorCopied = 1, // the array was copied at initialisation
    EnumeratorOwns = 2,   // the enumerator destroys the elements and frees the array;
                          // only together with EnumeratorCopied
    EnumeratorCopyMode = EnumeratorCopied | EnumeratorOwns,
};

template <class Interface, class Element, class CopyPolicy>
class Enumerator final : public Interface {
public:
    Enumerator() noexcept { DllModule::LockModule(); }
    Enumerator(const Enumerator&) = delete;
    Enumerator& operator=(const Enumerator&) = delete;

    // One reference for the caller. Running out of memory throws std::bad_alloc.
    static ComPtr<Enumerator> Create() { return ComPtr<Enumerator>(new Enumerator()); }

    // Over [begin, end): in copy mode a private copy, in shared mode the array itself,
    // kept alive by owner.
    HRESULT Init(Element* begin, Element* end, IUnknown* owner, unsigned flags) noexcept {
        const auto count = static_cast<std::size_t>(end - begin);
        if (flags & EnumeratorCopied) {
            // Also for no elements: an empty array is still an array.
            std::unique_ptr<Element[]> copy(new (std::nothrow) Element[count]);
            if (!copy) {
                return E_OUTOFMEMORY;
            }
            for (std::size_t i = 0; i < count; ++i) {
                CopyPolicy::Init(&copy[i]);
                if (const HRESULT hr = CopyPolicy::Copy(&copy[i], &begin[i]); FAILED(hr)) {
                    destroy(&copy[0], &copy[i]);
                    releaseElements();
                    m_begin = m_end = m_position = nullptr;
                    return hr;
                }
            }
            releaseElements();
            m_storage = std::move(copy);
            m_begin = m_storage.get();
        } else {
            m_begin = begin;
        }
        m_end = m_begin + count;
        m_owner = ComPtr<IUnknown>(owner);
        m_position = m_begin;
        m_flags = flags;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object) {
            return E_POINTER;
        }
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, uuidof<Interface>())) {
            AddRef();
            *object = static_cast<Interface*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG count = --m_refs;
        if (count == 0) {
            delete this;
        }
        return count;
    }

    HRESULT STDMETHODCALLTYPE Next(ULONG count, Element* elements, ULONG* fetched) override {
        if (fetched) {
            *fetched = 0;
        }
        if (count == 0) {
            return E_INVALIDARG;
        }
        if (!elements || (count != 1 && !fetched)) {
            return E_POINTER;
        }
        if (!m_begin || !m_end || !m_position) {
            return E_FAIL;
        }
        const ULONG available = std::min<ULONG>(count, remaining());
        if (fetched) {
            *fetched = available;
        }
        for (ULONG i = 0; i < available; ++i) {
            // The slot's previous content belongs to the caller and is not cleared.
            CopyPolicy::Init(&elements[i]);
            if (const HRESULT hr = CopyPolicy::Copy(&elements[i], m_position); FAILED(hr)) {
                destroy(&elements[0], &elements[i]);
                if (fetched) {
                    *fetched = 0;
                }
                return hr;
            }
            ++m_position;
        }
        return available < count ? S_FALSE : S_OK;
    }

    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
        if (count == 0) {
            return E_INVALIDARG;
        }
        const ULONG skipped = std::min<ULONG>(count, remaining());
        m_position += skipped;
        return skipped == count ? S_OK : S_FALSE;
    }

    HRESULT STDMETHODCALLTYPE Reset() override {
        m_position = m_begin;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Clone(Interface** copy) override {
        if (!copy) {
            return E_POINTER;
        }
        *copy = nullptr;
        ComPtr<Enumerator> clone(new (std::nothrow) Enumerator());
        if (!clone) {
            return E_OUTOFMEMORY;
        }
        // The clone shares our array, so it keeps whoever owns that array alive.
        IUnknown* arrayOwner = m_storage ? this : m_owner.Get();
        if (const HRESULT hr = clone->Init(m_begin, m_end, arrayOwner, EnumeratorShares);
            FAILED(hr)) {
            return hr;
        }
        clone->m_position = m_position;
        return clone->QueryInterface(uuidof<Interface>(), reinterpret_cast<void**>(copy));
    }

private:
    ~Enumerator() {
        releaseElements();
        m_owner.Reset();
        DllModule::UnlockModule();
    }

    static void destroy(Element* first, Element* last) noexcept {
        for (; first != last; ++first) {
            CopyPolicy::Destroy(first);
        }
    }

    void releaseElements() noexcept {
        if (m_storage) {
            destroy(m_begin, m_end);
            m_storage.reset();
        }
    }

    ULONG remaining() const noexcept {
        return m_position
                   ? static_cast<ULONG>(std::min<std::ptrdiff_t>(m_end - m_position, 0xFFFFFFFF))
                   : 0;
    }

    ComPtr<IUnknown> m_owner;
    Element* m_begin = nullptr;
    Element* m_end = nullptr;
    Element* m_position = nullptr;
    unsigned m_flags = EnumeratorShares;
    ULONG m_refs = 0;
    std::unique_ptr<Element[]> m_storage; // the private copy, when the enumerator owns one
};

using EnumVariant = Enumerator<IEnumVARIANT, VARIANT, VariantCopyPolicy>;

} // namespace comclass
