// The TrnKnobsetParam class: one param of a section, its key and its value. Made whole
// by Create before anyone else can reach it, read-only afterwards.
#pragma once

#include "Knobset.h"
#include "comclass/coclass.h"
#include "comclass/com_object.h"
#include "comclass/free_threaded_marshaler.h"
#include "comclass/implements.h"
#include "comclass/object_root.h"
#include "counted_text.h"
#include "platform/com_ptr.h"

#include <cstdint>

class CTrnKnobsetParam
    : public comclass::ObjectRoot,
      public comclass::CoClass<TrnKnobsetParam, 104>,
      public comclass::Implements<ITrnKnobsetParam, comclass::FreeThreadedMarshaler> {
public:
    using Object = comclass::ComObject<CTrnKnobsetParam>;

    HRESULT FinalConstruct();

    // A param with copies of key and value, kept in the object's own block: a loaded
    // configuration holds many params. Throws the HRESULT of a failed creation, or
    // CAtlException(E_OUTOFMEMORY).
    static knobset::platform::ComPtr<Object> Create(knobset::model::WideView key,
                                                    knobset::model::WideView value);

    // The block Create made may be larger than the object.
    static void operator delete(void* block) noexcept { ::operator delete(block); }

    // What a lookup by key compares with: the whole key.
    knobset::model::WideView LookupKey() const noexcept { return key(); }

    HRESULT STDMETHODCALLTYPE get_Key(BSTR* key) override;
    HRESULT STDMETHODCALLTYPE get_Value(BSTR* value) override;

private:
    knobset::model::WideView key() const noexcept {
        return knobset::model::WideView(m_text, m_keyLength);
    }
    knobset::model::WideView value() const noexcept {
        return knobset::model::WideView(m_text + m_keyLength, m_valueLength);
    }

    // The key, then the value; null (both empty) in a param a host created itself.
    const WCHAR* m_text = nullptr;
    std::uint32_t m_keyLength = 0;
    std::uint32_t m_valueLength = 0;
};
