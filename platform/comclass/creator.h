// Instance creation: allocate, construct, final construction, then the requested
// interface; the object is destroyed if any step fails.
#pragma once

#include "comclass/aggregated_object.h"
#include "comclass/com_object.h"
#include "comclass/com_ptr.h"
#include "platform/out_of_memory.h"

#include <memory>

namespace comclass {

using InstanceCreatorFunction = HRESULT (*)(IUnknown* outer, REFIID riid, void** object);

// The one way an object comes to life. On success created holds it with a count of
// zero; on failure nothing is left of it.
template <class Object, class... Args>
HRESULT CreateObject(std::unique_ptr<Object>& created, Args... args) noexcept {
    std::unique_ptr<Object> object(knobset::platform::IfOutOfMemory(
        [&] { return new Object(args...); }, []() noexcept -> Object* { return nullptr; }));
    if (!object) {
        return E_OUTOFMEMORY;
    }
    if (HRESULT hr = object->Construct(); FAILED(hr)) {
        return hr;
    }
    created = std::move(object);
    return S_OK;
}

// *result must already be null.
template <class Object, class... Args>
HRESULT CreateAndQuery(REFIID riid, void** result, Args... args) noexcept {
    std::unique_ptr<Object> object;
    HRESULT hr = CreateObject(object, args...);
    if (SUCCEEDED(hr)) {
        hr = object->QueryInterface(riid, result);
    }
    if (SUCCEEDED(hr)) {
        object.release(); // the reference in result owns it now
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
HRESULT MakeComObject(ComPtr<ComObject<T>>& result) noexcept {
    result.Reset();
    std::unique_ptr<ComObject<T>> object;
    if (HRESULT hr = CreateObject(object); FAILED(hr)) {
        return hr;
    }
    result = ComPtr<ComObject<T>>(object.release());
    return S_OK;
}

} // namespace comclass
