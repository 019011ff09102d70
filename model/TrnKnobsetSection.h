// The TrnKnobsetSection class: one section of a configuration, its name and its params.
// Filled once by Init before anyone else can reach it, read-only afterwards.
#pragma once

#include "Knobset.h"
#include "comclass/coclass.h"
#include "comclass/free_threaded_marshaler.h"
#include "comclass/implements.h"
#include "comclass/object_root.h"
#include "counted_text.h"
#include "platform/com_ptr.h"

class CTrnKnobsetSection
    : public comclass::ObjectRoot,
      public comclass::CoClass<TrnKnobsetSection, 103>,
      public comclass::Implements<ITrnKnobsetSection, comclass::FreeThreadedMarshaler> {
public:
    HRESULT FinalConstruct();

    // Copies the name (CAtlException(E_OUTOFMEMORY) when memory runs out) and takes a
    // reference of its own on params.
    void Init(knobset::model::WideView name, ITrnKnobsetParams* params);

    // What a lookup by name compares with: the name up to its first NUL.
    knobset::model::WideView LookupKey() const noexcept { return knobset::model::UpToNul(m_name); }

    HRESULT STDMETHODCALLTYPE get_Name(BSTR* name) override;
    // A section that a host created itself has no params: E_UNEXPECTED.
    HRESULT STDMETHODCALLTYPE get_Params(ITrnKnobsetParams** params) override;

private:
    knobset::model::WideString m_name;
    knobset::platform::ComPtr<ITrnKnobsetParams> m_params;
};
