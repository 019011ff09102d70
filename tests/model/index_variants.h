// Index VARIANTs of the kinds get_Item is given; none owns anything, so none needs clearing.
#pragma once

#include "platform/automation.h"

namespace knobset::model_test {

// Of type vt, its value left for the caller to set (VT_NULL and VT_EMPTY have none).
inline VARIANT IndexOfType(VARTYPE vt) {
    VARIANT index;
    VariantInit(&index);
    index.vt = vt;
    return index;
}

inline VARIANT PositionIndex(LONG position) {
    VARIANT index = IndexOfType(VT_I4);
    index.lVal = position;
    return index;
}

// Borrowed: the caller keeps name alive.
inline VARIANT NameIndex(BSTR name) {
    VARIANT index = IndexOfType(VT_BSTR);
    index.bstrVal = name;
    return index;
}

} // namespace knobset::model_test
