// The part of creation that every kind of object shares: the object's critical section,
// then the class's own FinalConstruct. Nothing thrown gets out.
#pragma once

#include "comclass/atl_exception.h"
#include "platform/out_of_memory.h"
#include "platform/types.h"

namespace comclass {

template <class Object>
HRESULT RunFinalConstruct(Object& object) noexcept {
    try {
        return knobset::platform::ResultOrOutOfMemory([&] {
            if (HRESULT hr = object.InitializeGuard(); FAILED(hr)) {
                return hr;
            }
            return object.FinalConstruct();
        });
    } catch (const CAtlException& failure) {
        return failure;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

} // namespace comclass
