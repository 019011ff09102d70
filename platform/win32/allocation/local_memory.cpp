// Fixed local memory, as FormatMessageW hands it out. Movable blocks are not supported.
#include "internal/allocation_failure.h"
#include "platform/kernel.h"

#include <cstdlib>

extern "C" {

HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes) {
    if ((flags & ~LMEM_ZEROINIT) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A zero-byte block is still a distinct block that LocalFree accepts.
    const SIZE_T size = bytes == 0 ? 1 : bytes;
    void* memory = nullptr;
    if (!knobset::platform::allocation_fails()) {
        memory = (flags & LMEM_ZEROINIT) != 0 ? std::calloc(1, size) : std::malloc(size);
    }
    if (memory == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
    return memory;
}

HLOCAL WINAPI LocalFree(HLOCAL memory) {
    std::free(memory);
    return nullptr;
}

} // extern "C"
