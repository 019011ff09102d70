// Running out of memory as a result. Whatever allocates through the standard library
// meets std::bad_alloc; a COM method answers E_OUTOFMEMORY instead, and code above the
// platform raises what its own callers expect. One place catches it for all of them.
#pragma once

#include "platform/types.h"

#include <new>
#include <utility>

namespace knobset::platform {

// Answers body(); when body runs out of memory, what onOutOfMemory() answers or throws.
template <class Body, class OnOutOfMemory>
decltype(auto) IfOutOfMemory(Body&& body, OnOutOfMemory&& onOutOfMemory) {
    try {
        return std::forward<Body>(body)();
    } catch (const std::bad_alloc&) {
        return std::forward<OnOutOfMemory>(onOutOfMemory)();
    }
}

// For a body that answers an HRESULT: running out of memory answers E_OUTOFMEMORY.
template <class Body>
HRESULT ResultOrOutOfMemory(Body&& body) {
    return IfOutOfMemory(std::forward<Body>(body), []() noexcept { return E_OUTOFMEMORY; });
}

} // namespace knobset::platform
