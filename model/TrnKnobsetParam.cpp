#include "TrnKnobsetParam.h"

#include "model/boundary/guarded_call.h"
#include "result_throw.h"

#include <algorithm>
#include <limits>
#include <new>

using knobset::boundary::GuardedCall;
using knobset::model::NewBstr;
using knobset::model::WideView;

HRESULT CTrnKnobsetParam::FinalConstruct() {
    return CreateMarshaler(GetControllingUnknown());
}

knobset::platform::ComPtr<CTrnKnobsetParam::Object> CTrnKnobsetParam::Create(WideView key,
                                                                             WideView value) {
    constexpr std::size_t kMostUnits = std::numeric_limits<std::uint32_t>::max();
    if (key.size() > kMostUnits || value.size() > kMostUnits - key.size()) {
        throw CAtlException(E_OUTOFMEMORY);
    }
    void* block =
        ::operator new(sizeof(Object) + (key.size() + value.size()) * sizeof(WCHAR), std::nothrow);
    if (!block) {
        throw CAtlException(E_OUTOFMEMORY);
    }
    Object* object = ::new (block) Object();
    if (const HRESULT hr = object->ConstructOwned(); FAILED(hr)) {
        delete object;
        throw hr;
    }
    auto* text = reinterpret_cast<WCHAR*>(object + 1);
    std::copy(value.begin(), value.end(), std::copy(key.begin(), key.end(), text));
    object->m_text = text;
    object->m_keyLength = static_cast<std::uint32_t>(key.size());
    object->m_valueLength = static_cast<std::uint32_t>(value.size());
    return knobset::platform::ComPtr<Object>::Adopt(object);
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
