#include "TrnKnobsetParams.h"

#include "collection_access.h"
#include "comclass/creator.h"
#include "key_hash.h"
#include "model/boundary/guarded_call.h"
#include "result_throw.h"

using knobset::boundary::GuardedCall;
using namespace knobset::model;

HRESULT CTrnKnobsetParams::FinalConstruct() {
    return CreateMarshaler(GetControllingUnknown());
}

void CTrnKnobsetParams::AddParam(WideView key, WideView value) {
    m_items.Append(CTrnKnobsetParam::Create(key, value));
}

HRESULT CTrnKnobsetParams::get_Count(LONG* count) {
    if (!count) {
        return E_POINTER;
    }
    *count = static_cast<LONG>(m_items.Count());
    return S_OK;
}

HRESULT CTrnKnobsetParams::get__NewEnum(IUnknown** enumerator) {
    if (!enumerator) {
        return E_POINTER;
    }
    *enumerator = nullptr;
    return GuardedCall(knobset::boundary::kParamsNewEnum, [&] {
        NewEnumerator(m_items, enumerator);
        return S_OK;
    });
}

HRESULT CTrnKnobsetParams::get_Item(VARIANT index, ITrnKnobsetParam** param) {
    if (!param) {
        return E_POINTER;
    }
    *param = nullptr;
    return GuardedCall(knobset::boundary::kParamsGetItem, [&] {
        comclass::ComObject<CTrnKnobsetParam>* found = nullptr;
        if (index.vt == VT_BSTR) {
            // A null key matches nothing: every param has a key, if an empty one.
            if (index.bstrVal) {
                found = m_items.FindFirst(MeasureAndHash(index.bstrVal));
            }
        } else if (const UINT position = PositionOf(index); position < m_items.Count()) {
            found = m_items.At(position);
        }
        if (!found) {
            // A miss in the params is reported without a trace.
            return E_INVALIDARG;
        }
        HandOut(found, param);
        return S_OK;
    });
}
