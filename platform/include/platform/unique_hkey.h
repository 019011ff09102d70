// An open registry key, closed when the holder goes.
#pragma once

#include "platform/registry.h"
#include "platform/unique_holder.h"

namespace knobset::platform {

struct RegistryKeyPolicy {
    using Value = HKEY;
    static constexpr Value Empty() noexcept { return nullptr; }
    static bool Holds(Value key) noexcept { return key != nullptr; }
    static void Close(Value key) noexcept { RegCloseKey(key); }
};

using UniqueHkey = UniqueHolder<RegistryKeyPolicy>;

} // namespace knobset::platform
