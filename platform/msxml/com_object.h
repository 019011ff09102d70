// The reference-counted base of every DOM object: QueryInterface over the object's
// interface and its bases, ISupportErrorInfo, and IDispatch without type information
// (the DOM is reached through its vtables only).
#pragma once

#include "object_blocks.h"

#include "platform/com_ptr.h"
#include "platform/msxml.h"
#include "platform/ref_counted.h"

#include <new>

namespace knobset::msxml {

template <class Interface>
class ComObject : public platform::RefCounted<Interface, ISupportErrorInfo> {
public:
    HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID iid) override {
        return platform::answers<Interface>(iid) && iid != uuidof<IUnknown>() ? S_OK : S_FALSE;
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (!count) {
            return E_POINTER;
        }
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info) {
            *info = nullptr;
        }
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }

    // Made only by make_object; the blocks are kept per thread (object_blocks.h).
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
        return take_block(size);
    }
    static void* operator new(std::size_t) = delete;
    static void operator delete(void* block, std::size_t size) noexcept { give_block(block, size); }
    // For a constructor that throws: any block may go back to the global heap.
    static void operator delete(void* block, const std::nothrow_t&) noexcept {
        ::operator delete(block);
    }

protected:
    ComObject() = default;
};

// Creates an object with the one reference the returned holder owns; an empty holder
// when memory runs out.
template <class Object, class... Arguments>
platform::ComPtr<Object> make_object(Arguments&&... arguments) {
    return platform::ComPtr<Object>::Adopt(new (std::nothrow)
                                               Object(std::forward<Arguments>(arguments)...));
}

} // namespace knobset::msxml
