// The server's own failures (a failed QueryInterface or creation) leave a body as a bare
// HRESULT; the method boundary maps it and traces it as kind "HRESULT". Running out of
// memory leaves it as CAtlException(E_OUTOFMEMORY), which the boundary maps likewise.
#pragma once

#include "comclass/atl_exception.h"
#include "platform/out_of_memory.h"
#include "platform/types.h"

#include <type_traits>
#include <utility>

namespace knobset::model {

inline void ThrowResultIfFailed(HRESULT result) {
    if (FAILED(result)) {
        throw result;
    }
}

// Answers body(); when body runs out of memory, raises CAtlException(E_OUTOFMEMORY).
template <class Body>
decltype(auto) RaiseAtlIfOutOfMemory(Body&& body) {
    return platform::IfOutOfMemory(std::forward<Body>(body), []() -> std::invoke_result_t<Body&&> {
        throw CAtlException(E_OUTOFMEMORY);
    });
}

} // namespace knobset::model
