// Memory the system allocated for the caller, freed when the holder goes: task memory
// (CoTaskMemFree) and local memory (LocalFree).
#pragma once

#include "platform/com.h"
#include "platform/kernel.h"
#include "platform/unique_holder.h"

#include <cstring>
#include <string_view>

namespace knobset::platform {

struct FreeTaskMemory {
    void operator()(void* memory) const noexcept { CoTaskMemFree(memory); }
};

struct FreeLocalMemory {
    void operator()(void* memory) const noexcept { LocalFree(memory); }
};

template <class T>
using UniqueTaskMemory = UniqueHolder<NullablePolicy<T*, FreeTaskMemory>>;
template <class T>
using UniqueLocalMemory = UniqueHolder<NullablePolicy<T*, FreeLocalMemory>>;

// A NUL-terminated copy in task memory, as out-parameters hand text over; empty when
// memory runs out.
inline UniqueTaskMemory<OLECHAR> CopyToTaskMemory(std::basic_string_view<OLECHAR> text) noexcept {
    UniqueTaskMemory<OLECHAR> copy(
        static_cast<OLECHAR*>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR))));
    if (copy) {
        std::memcpy(copy.Get(), text.data(), text.size() * sizeof(OLECHAR));
        copy.Get()[text.size()] = OLECHAR{};
    }
    return copy;
}

} // namespace knobset::platform
