#include "TrnKnobsetSections.h"

#include "collection_access.h"
#include "comclass/creator.h"
#include "key_hash.h"
#include "model/boundary/guarded_call.h"
#include "result_throw.h"

#include <utility>

using knobset::boundary::GuardedCall;
using namespace knobset::model;

HRESULT CTrnKnobsetSections::FinalConstruct() {
    return CreateMarshaler(GetControllingUnknown());
}

void CTrnKnobsetSections::AddSection(WideView name, ITrnKnobsetParams* params) {
    knobset::platform::ComPtr<comclass::ComObject<CTrnKnobsetSection>> section;
    ThrowResultIfFailed(comclass::MakeComObject(section));
    section->Init(name, params);
    m_items.Append(std::move(section));
}

HRESULT CTrnKnobsetSections::get_Count(LONG* count) {
    if (!count) {
        return E_POINTER;
    }
    *count = static_cast<LONG>(m_items.Count());
    return S_OK;
}

HRESULT CTrnKnobsetSections::get__NewEnum(IUnknown** enumerator) {
    if (!enumerator) {
        return E_POINTER;
    }
    *enumerator = nullptr;
    return GuardedCall(knobset::boundary::kSectionsNewEnum, [&] {
        NewEnumerator(m_items, enumerator);
        return S_OK;
    });
}

HRESULT CTrnKnobsetSections::get_Item(VARIANT index, ITrnKnobsetSection** section) {
    if (!section) {
        return E_POINTER;
    }
    *section = nullptr;
    return GuardedCall(knobset::boundary::kSectionsGetItem, [&] {
        comclass::ComObject<CTrnKnobsetSection>* found = nullptr;
        if (index.vt == VT_BSTR) {
            // A null name reads as the empty one.
            found = m_items.FindFirst(MeasureAndHash(index.bstrVal));
        } else if (const UINT position = PositionOf(index); position < m_items.Count()) {
            found = m_items.At(position);
        }
        if (!found) {
            ThrowResultIfFailed(E_INVALIDARG); // traced, unlike the params' miss
        }
        HandOut(found, section);
        return S_OK;
    });
}
