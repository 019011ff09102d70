#include "TrnKnobsetParam.h"

#include "model/boundary/guarded_call.h"

#include <utility>

using knobset::boundary::GuardedCall;
using knobset::model::CopyText;
using knobset::model::NewBstr;

HRESULT CTrnKnobsetParam::FinalConstruct() {
    return CreateMarshaler(GetControllingUnknown());
}

void CTrnKnobsetParam::Init(knobset::model::WideView key, knobset::model::WideView value) {
    knobset::model::WideString keyAndValue = CopyText(key);
    knobset::model::RaiseAtlIfOutOfMemory([&] { keyAndValue.append(value); });
    m_keyAndValue = std::move(keyAndValue);
    m_keyLength = key.size();
}

HRESULT CTrnKnobsetParam::get_Key(BSTR* key) {
    if (!key) {
        return E_POINTER;
    }
    return GuardedCall(knobset::boundary::kParamGetKey, [&] {
        *key = NewBstr(this->key());
        return S_OK;
    });
}

HRESULT CTrnKnobsetParam::get_Value(BSTR* value) {
    if (!value) {
        return E_POINTER;
    }
    return GuardedCall(knobset::boundary::kParamGetValue, [&] {
        *value = NewBstr(this->value());
        return S_OK;
    });
}
