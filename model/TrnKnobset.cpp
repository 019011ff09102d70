#include "TrnKnobset.h"

#include "comclass/creator.h"
#include "configuration_loader.h"
#include "model/boundary/guarded_call.h"
#include "result_throw.h"

using knobset::boundary::GuardedCall;

HRESULT CTrnKnobset::FinalConstruct() {
    // Only a missing collection fails the object, whatever its creation answered.
    comclass::MakeComObject(m_sections);
    if (!m_sections) {
        return E_UNEXPECTED;
    }
    return CreateMarshaler(GetControllingUnknown());
}

HRESULT CTrnKnobset::get_Sections(ITrnKnobsetSections** sections) {
    // No check of its own: a null out-pointer fails QueryInterface, and is traced.
    return GuardedCall(knobset::boundary::kKnobsetGetSections, [&] {
        knobset::model::ThrowResultIfFailed(m_sections->QueryInterface(
            uuidof<ITrnKnobsetSections>(), reinterpret_cast<void**>(sections)));
        return S_OK;
    });
}

HRESULT CTrnKnobset::Initialize(IUnknown* node) {
    if (!node) {
        return E_INVALIDARG;
    }
    return GuardedCall(knobset::boundary::kKnobsetInitialize, [&] {
        knobset::model::LoadConfiguration(node, *m_sections.Get());
        return S_OK;
    });
}
