// Memory the system allocated for the caller, freed when the holder goes: task memory
// (CoTaskMemFree) and local memory (LocalFree).
#pragma once

#include "platform/com.h"
#include "platform/kernel.h"
#include "platform/unique_holder.h"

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

} // namespace knobset::platform
