// Reads a plugin's configuration from the host's DOM node into a sections collection:
// node's "plugin:config" child, its "plugin:section" children with their "name", and
// each section's "plugin:param" children with their "key" and text.
#pragma once

#include "TrnKnobsetSections.h"
#include "platform/unknown.h"

namespace knobset::model {

// Appends what it reads, in document order. Throws: the HRESULT of a node that is no
// IXMLDOMNode, HRESULT_FROM_WIN32(ERROR_INVALID_DATA) for more than one config element,
// _com_error for a DOM call that fails or answers S_OK without its result (E_POINTER),
// or what an append throws. Sections appended before a failure stay.
void LoadConfiguration(IUnknown* node, CTrnKnobsetSections& sections);

} // namespace knobset::model
