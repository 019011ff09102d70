// Names, keys and values as the objects keep them: counted UTF-16 strings, never null,
// and the BSTRs that hand them out.
#pragma once

#include "comclass/atl_exception.h"
#include "platform/automation.h"

#include <memory>
#include <new>
#include <string>
#include <string_view>

namespace knobset::model {

using WideString = std::basic_string<WCHAR>;
using WideView = std::basic_string_view<WCHAR>;

struct BstrRelease {
    void operator()(OLECHAR* text) const noexcept { SysFreeString(text); }
};
using OwnedBstr = std::unique_ptr<OLECHAR, BstrRelease>;

// The whole of a BSTR, embedded NULs included; a null BSTR is empty.
inline WideView ViewOf(BSTR text) noexcept {
    return text ? WideView(text, SysStringLen(text)) : WideView();
}

// The part before the first NUL.
inline WideView UpToNul(WideView text) noexcept {
    return text.substr(0, text.find(WCHAR{}));
}

// A caller's text up to its first NUL, never through a BSTR's length prefix: a host may
// hand over any NUL-terminated string marked VT_BSTR. A null text is empty.
inline WideView UpToNul(const OLECHAR* text) noexcept {
    return text ? WideView(text) : WideView();
}

// Raises CAtlException(E_OUTOFMEMORY) when the copy cannot get memory.
inline WideString CopyText(WideView text) {
    try {
        return WideString(text);
    } catch (const std::bad_alloc&) {
        throw CAtlException(E_OUTOFMEMORY);
    }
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
