// Instance creation: allocate, construct, final construction, then the requested
// interface; the object is destroyed if any step fails.
#pragma once

#include "comclass/aggregated_object.h"
#include "comclass/com_object.h"
#include "platform/com_ptr.h"
#include "platform/out_of_memory.h"

namespace comclass {

using InstanceCreatorFunction = HRESULT (*)(IUnknown* outer, REFIID riid, void** object);

// The allocation alone; null when memory runs out.
template <class Object, class... Args>
Object* NewObject(Args... args) noexcept {
    return knobset::platform::IfOutOfMemory([&] { return new Object(args...); },
                                            []() noexcept -> Object* { return nullptr; });
}

// On success created is the object, with a count of zero; on failure it is null and
// nothing is left of the object.
template <class Object, class... Args>
HRESULT CreateObject(Object*& created, Args... args) noexcept {
    created = NewObject<Object>(args...);
    if (!created) {
        return E_OUTOFMEMORY;
    }
    const HRESULT hr = created->Construct();
    if (FAILED(hr)) {
        delete created;
        created = nullptr;
    }
    return hr;
}

// *result must already be null.
template <class Object, class... Args>
HRESULT CreateAndQuery(REFIID riid, void** result, Args... args) noexcept {
    Object* object = nullptr;
    HRESULT hr = CreateObject(object, args...);
    if (SUCCEEDED(hr)) {
        hr = object->QueryInterface(riid, result);
        if (FAILED(hr)) {
            delete object; // nothing refers to it
        }
    }
    return hr;
}

// What a class object calls: a plain object, or the inner object of an aggregate when
// there is an outer unknown.
template <class T>
struct InstanceCreator {
    static HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** result) noexcept {
        if (outer) {
            return CreateAndQuery<AggregatedObject<T>>(riid, result, outer);
        }
        return CreateAndQuery<ComObject<T>>(riid, result);
    }
};

// For the library's own use: a plain object of class T, with one reference in result.
template <class T>
HRESULT MakeComObject(knobset::platform::ComPtr<ComObject<T>>& result) noexcept {
    result.Reset();
    ComObject<T>* object = NewObject<ComObject<T>>();
    if (!object) {
        return E_OUTOFMEMORY;
    }
    if (const HRESULT hr = object->ConstructOwned(); FAILED(hr)) {
        delete object;
        return hr;
    }
    result = knobset::platform::ComPtr<ComObject<T>>::Adopt(object);
    return S_OK;
}

} // namespace comclass
