// Memory the system allocated for the caller, freed when the holder goes: task memory
// (CoTaskMemFree), local memory (LocalFree) and global memory blocks (GlobalFree); and
// the lock on a global block's bytes (GlobalUnlock).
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

struct FreeGlobalMemory {
    void operator()(HGLOBAL block) const noexcept { GlobalFree(block); }
};

template <class T>
using UniqueTaskMemory = UniqueHolder<NullablePolicy<T*, FreeTaskMemory>>;
template <class T>
using UniqueLocalMemory = UniqueHolder<NullablePolicy<T*, FreeLocalMemory>>;
using UniqueGlobal = UniqueHolder<NullablePolicy<HGLOBAL, FreeGlobalMemory>>;

// A global block's bytes while they are locked; empty when GlobalLock gave none (a
// moveable block of size 0, or no block).
struct GlobalLockPolicy {
    struct Value {
        HGLOBAL block;
        void* bytes;
    };
    static constexpr Value Empty() noexcept { return {nullptr, nullptr}; }
    static constexpr bool Holds(const Value& value) noexcept { return value.bytes != nullptr; }
    static void Close(const Value& value) noexcept { GlobalUnlock(value.block); }
};
using UniqueGlobalLock = UniqueHolder<GlobalLockPolicy>;

inline UniqueGlobalLock LockGlobal(HGLOBAL block) noexcept {
    return UniqueGlobalLock({block, GlobalLock(block)});
}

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
