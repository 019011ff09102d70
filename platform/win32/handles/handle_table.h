// The process's one table of kernel object handles. Files and mutexes live here, so
// CloseHandle closes either; a handle keeps its object alive until it is closed.
#pragma once

#include "platform/types.h"

#include <memory>

namespace knobset::win32 {

// Told apart by a tag rather than a dynamic cast: every file call looks its handle up.
enum class ObjectKind { file, mutex };

class KernelObject {
public:
    explicit KernelObject(ObjectKind kind) : kind_(kind) {}
    virtual ~KernelObject() = default;
    ObjectKind kind() const { return kind_; }

private:
    ObjectKind kind_;
};

// A new handle for object: never null, INVALID_HANDLE_VALUE or a pseudo handle.
HANDLE insert_handle(std::shared_ptr<KernelObject> object);

// The object behind handle, or null when the handle is not open or names another kind of
// object; the caller reports ERROR_INVALID_HANDLE then.
std::shared_ptr<KernelObject> find_handle(HANDLE handle, ObjectKind kind);

template <class Object>
std::shared_ptr<Object> find_handle_as(HANDLE handle) {
    return std::static_pointer_cast<Object>(find_handle(handle, Object::kind_tag));
}

} // namespace knobset::win32
