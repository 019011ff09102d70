// Running out of memory as an answer. Whatever allocates through the standard library
// meets std::bad_alloc; a function that answers a status code answers its no-memory
// code instead, so the exception never leaves it.
#pragma once

#include <new>
#include <utility>

namespace knobset::platform {

// Answers body(), or outOfMemory when body runs out of memory.
template <class Body, class Result>
Result answer_or_out_of_memory(Body&& body, Result outOfMemory) {
    try {
        return std::forward<Body>(body)();
    } catch (const std::bad_alloc&) {
        return outOfMemory;
    }
}

} // namespace knobset::platform
