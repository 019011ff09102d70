#include "task_memory.h"

#include "internal/allocation_failure.h"

#include <cstdlib>
#include <cstring>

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

namespace knobset::com {

LPOLESTR copy_to_task_memory(std::u16string_view text) {
    auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
    if (copy) {
        std::memcpy(copy, text.data(), text.size() * sizeof(OLECHAR));
        copy[text.size()] = u'\0';
    }
    return copy;
}

} // namespace knobset::com
