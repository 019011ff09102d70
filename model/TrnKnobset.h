// The TrnKnobset class: the configuration of one plugin. Initialize loads it from the
// host's DOM node; get_Sections hands out its sections.
#pragma once

#include "Knobset.h"
#include "TrnKnobsetSections.h"
#include "comclass/coclass.h"
#include "comclass/com_object.h"
#include "comclass/free_threaded_marshaler.h"
#include "comclass/implements.h"
#include "comclass/object_root.h"
#include "platform/com_ptr.h"

class CTrnKnobset
    : public comclass::ObjectRoot,
      public comclass::CoClass<TrnKnobset, 102>,
      public comclass::Implements<ITrnKnobset, ITrnKnobset_i, comclass::FreeThreadedMarshaler> {
public:
    HRESULT FinalConstruct();

    HRESULT STDMETHODCALLTYPE get_Sections(ITrnKnobsetSections** sections) override;
    // Appends the sections below node's "plugin:config" child; a second call appends again.
    HRESULT STDMETHODCALLTYPE Initialize(IUnknown* node) override;

private:
    knobset::platform::ComPtr<comclass::ComObject<CTrnKnobsetSections>> m_sections;
};
