// An open registry key, closed when the holder goes.
#pragma once

#include "platform/registry.h"
#include "platform/unique_holder.h"

namespace knobset::platform {

struct CloseKey {
    void operator()(HKEY key) const noexcept { RegCloseKey(key); }
};

using UniqueHkey = UniqueHolder<NullablePolicy<HKEY, CloseKey>>;

} // namespace knobset::platform
