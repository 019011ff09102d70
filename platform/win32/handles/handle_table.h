// The process's one table of kernel object handles. Files and mutexes live here, so
// CloseHandle closes either; a handle keeps its object alive until it is closed.
#pragma once

#include "platform/types.h"

#include <memory>

namespace knobset::win32 {

class KernelObject {
public:
    virtual ~KernelObject() = default;
};

// A new handle for object: never null, INVALID_HANDLE_VALUE or a pseudo handle.
HANDLE insert_handle(std::shared_ptr<KernelObject> object);

// The object behind handle, or null when the handle is not open or names another kind of
// object; the caller reports ERROR_INVALID_HANDLE then.
std::shared_ptr<KernelObject> find_handle(HANDLE handle);

template <class Object>
std::shared_ptr<Object> find_handle_as(HANDLE handle) {
    return std::dynamic_pointer_cast<Object>(find_handle(handle));
}

} // namespace knobset::win32
