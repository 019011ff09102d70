// Memory the system allocated for the caller, freed when the holder goes: task memory
// (CoTaskMemFree) and local memory (LocalFree).
#pragma once

#include "platform/com.h"
#include "platform/kernel.h"
#include "platform/unique_holder.h"

namespace knobset::platform {

template <class T>
struct TaskMemoryPolicy {
    using Value = T*;
    static constexpr Value Empty() noexcept { return nullptr; }
    static bool Holds(Value memory) noexcept { return memory != nullptr; }
    static void Close(Value memory) noexcept { CoTaskMemFree(memory); }
};

template <class T>
struct LocalMemoryPolicy {
    using Value = T*;
    static constexpr Value Empty() noexcept { return nullptr; }
    static bool Holds(Value memory) noexcept { return memory != nullptr; }
    static void Close(Value memory) noexcept { LocalFree(memory); }
};

template <class T>
using UniqueTaskMemory = UniqueHolder<TaskMemoryPolicy<T>>;
template <class T>
using UniqueLocalMemory = UniqueHolder<LocalMemoryPolicy<T>>;

} // namespace knobset::platform
