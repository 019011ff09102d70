// Turning failed calls on COM objects (the host's DOM nodes) into _com_error, with the
// object's error information when it says it keeps some for the interface called.
#pragma once

#include "comclass/com_error.h"
#include "platform/automation.h"
#include "platform/com_ptr.h"
#include "platform/unknown.h"

namespace comclass {

// The thread's current error information, if object keeps it for calls through iid.
inline knobset::platform::ComPtr<IErrorInfo> ErrorInfoFrom(IUnknown* object, REFIID iid) noexcept {
    knobset::platform::ComPtr<IErrorInfo> info;
    if (object == nullptr) {
        return info;
    }
    knobset::platform::ComPtr<ISupportErrorInfo> support;
    if (object->QueryInterface(uuidof<ISupportErrorInfo>(), support.PutVoid()) == S_OK && support &&
        support->InterfaceSupportsErrorInfo(iid) == S_OK) {
        if (GetErrorInfo(0, info.Put()) != S_OK) {
            info.Reset();
        }
    }
    return info;
}

[[noreturn]] inline void RaiseComError(HRESULT result, IUnknown* object, REFIID iid) {
    throw _com_error(result, ErrorInfoFrom(object, iid));
}

// Throws _com_error when a call on object through Interface failed.
template <class Interface>
void RaiseComErrorIfFailed(HRESULT result, Interface* object) {
    if (FAILED(result)) {
        RaiseComError(result, object, uuidof<Interface>());
    }
}

// A call that succeeded but handed back no object where one is needed.
template <class T>
T* ThrowIfMissing(T* object) {
    if (object == nullptr) {
        throw _com_error(E_POINTER);
    }
    return object;
}

} // namespace comclass
