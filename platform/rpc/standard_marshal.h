// What the COM runtime (libknobset-com.so) looks up in this library when it first
// needs standard marshalling; the two libraries do not link each other.
#pragma once

#include "platform/com.h"

// The standard marshaler for object (null: the unmarshalling side).
extern "C" HRESULT KnobsetRpcStandardMarshal(IUnknown* object, IMarshal** marshal);
// CoDisconnectObject: the object's exported entry and its importers' references go.
extern "C" HRESULT KnobsetRpcDisconnectObject(IUnknown* object);
