// Names, keys and values as the objects keep them: counted UTF-16 strings, never null,
// and the BSTRs that hand them out.
#pragma once

#include "comclass/atl_exception.h"
#include "platform/automation.h"
#include "platform/unique_bstr.h"
#include "result_throw.h"

#include <string>
#include <string_view>

namespace knobset::model {

using WideString = std::basic_string<WCHAR>;
using WideView = std::basic_string_view<WCHAR>;

using platform::UniqueBstr;
using platform::ViewOf;

// The part before the first NUL.
inline WideView UpToNul(WideView text) noexcept {
    return text.substr(0, text.find(WCHAR{}));
}

// Raises CAtlException(E_OUTOFMEMORY) when the copy cannot get memory.
inline WideString CopyText(WideView text) {
    return RaiseAtlIfOutOfMemory([&] { return WideString(text); });
}

// A new BSTR for the caller; raises CAtlException(E_OUTOFMEMORY) when it cannot be
// allocated. An empty text gives an empty, non-null BSTR.
inline BSTR NewBstr(WideView text) {
    static constexpr WCHAR empty[] = {0};
    BSTR copy =
        SysAllocStringLen(text.empty() ? empty : text.data(), static_cast<UINT>(text.size()));
    if (!copy) {
        throw CAtlException(E_OUTOFMEMORY);
    }
    return copy;
}

} // namespace knobset::model
