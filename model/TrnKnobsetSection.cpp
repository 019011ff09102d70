#include "TrnKnobsetSection.h"

#include "model/boundary/guarded_call.h"
#include "result_throw.h"

using knobset::boundary::GuardedCall;

HRESULT CTrnKnobsetSection::FinalConstruct() {
    return CreateMarshaler(GetControllingUnknown());
}

void CTrnKnobsetSection::Init(knobset::model::WideView name, ITrnKnobsetParams* params) {
    m_name = knobset::model::CopyText(name);
    m_params = knobset::platform::ComPtr<ITrnKnobsetParams>(params);
}

HRESULT CTrnKnobsetSection::get_Name(BSTR* name) {
    if (!name) {
        return E_POINTER;
    }
    return GuardedCall(knobset::boundary::kSectionGetName, [&] {
        *name = knobset::model::NewBstr(m_name);
        return S_OK;
    });
}

HRESULT CTrnKnobsetSection::get_Params(ITrnKnobsetParams** params) {
    if (!params) {
        return E_POINTER;
    }
    return GuardedCall(knobset::boundary::kSectionGetParams, [&] {
        if (!m_params) {
            // Never initialised: there is no collection to hand out.
            *params = nullptr;
            knobset::model::ThrowResultIfFailed(E_UNEXPECTED);
        }
        knobset::model::ThrowResultIfFailed(m_params->QueryInterface(
            uuidof<ITrnKnobsetParams>(), reinterpret_cast<void**>(params)));
        return S_OK;
    });
}
