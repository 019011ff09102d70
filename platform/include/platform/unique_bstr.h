// An owned BSTR, freed when the holder goes.
#pragma once

#include "platform/automation.h"
#include "platform/unique_holder.h"

#include <string_view>

namespace knobset::platform {

struct BstrPolicy {
    using Value = BSTR;
    static constexpr Value Empty() noexcept { return nullptr; }
    static bool Holds(Value text) noexcept { return text != nullptr; }
    static void Close(Value text) noexcept { SysFreeString(text); }
};

using UniqueBstr = UniqueHolder<BstrPolicy>;

// The whole of a BSTR, embedded NULs included; a null BSTR is empty.
inline std::basic_string_view<OLECHAR> ViewOf(BSTR text) noexcept {
    return text ? std::basic_string_view<OLECHAR>(text, SysStringLen(text))
                : std::basic_string_view<OLECHAR>();
}

} // namespace knobset::platform
