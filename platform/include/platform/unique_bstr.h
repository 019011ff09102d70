// An owned BSTR, freed when the holder goes.
#pragma once

#include "platform/automation.h"
#include "platform/unique_holder.h"

#include <string_view>

namespace knobset::platform {

struct FreeBstr {
    void operator()(BSTR text) const noexcept { SysFreeString(text); }
};

using UniqueBstr = UniqueHolder<NullablePolicy<BSTR, FreeBstr>>;

// The whole of a BSTR, embedded NULs included; a null BSTR is empty.
inline std::basic_string_view<OLECHAR> ViewOf(BSTR text) noexcept {
    return text ? std::basic_string_view<OLECHAR>(text, SysStringLen(text))
                : std::basic_string_view<OLECHAR>();
}

} // namespace knobset::platform
