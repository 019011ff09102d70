// The importer: one connection per exporter, and the object references that name them.
#pragma once

#include "protocol.h"

namespace knobset::rpc {

// The object that reference names, as riid, through a proxy.
HRESULT import_reference(const ObjectReference& reference, REFIID riid, void** object);
// Gives up the reference that data which will never be unmarshalled carries.
HRESULT release_imported(const ObjectReference& reference);

} // namespace knobset::rpc
