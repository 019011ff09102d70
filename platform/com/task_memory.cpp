#include "internal/allocation_failure.h"
#include "platform/com.h"

#include <cstdlib>

// Task memory is the C heap; a zero-size request still yields a unique block.
LPVOID WINAPI CoTaskMemAlloc(SIZE_T size) {
    if (knobset::platform::allocation_fails()) {
        return nullptr;
    }
    return std::malloc(size == 0 ? 1 : size);
}

LPVOID WINAPI CoTaskMemRealloc(LPVOID memory, SIZE_T size) {
    if (memory && size == 0) {
        std::free(memory);
        return nullptr;
    }
    if (knobset::platform::allocation_fails()) {
        return nullptr;
    }
    return std::realloc(memory, size == 0 ? 1 : size);
}

void WINAPI CoTaskMemFree(LPVOID memory) {
    std::free(memory);
}
