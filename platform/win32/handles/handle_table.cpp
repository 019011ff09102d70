#include "handle_table.h"

#include "platform/files.h"
#include "platform/kernel.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace knobset::win32 {
namespace {

class HandleTable {
public:
    HANDLE insert(std::shared_ptr<KernelObject> object) {
        std::lock_guard guard(lock_);
        // Multiples of 4 from 4 up, as Windows hands them out; the counter never wraps in
        // practice, so a closed handle is not reused.
        next_ += 4;
        objects_.emplace(next_, std::move(object));
        return reinterpret_cast<HANDLE>(next_);
    }

    std::shared_ptr<KernelObject> find(HANDLE handle, ObjectKind kind) {
        std::lock_guard guard(lock_);
        const auto found = objects_.find(reinterpret_cast<std::uintptr_t>(handle));
        if (found == objects_.end() || found->second->kind() != kind) {
            return nullptr;
        }
        return found->second;
    }

    std::shared_ptr<KernelObject> remove(HANDLE handle) {
        std::lock_guard guard(lock_);
        const auto found = objects_.find(reinterpret_cast<std::uintptr_t>(handle));
        if (found == objects_.end()) {
            return nullptr;
        }
        auto object = std::move(found->second);
        objects_.erase(found);
        return object;
    }

private:
    std::mutex lock_;
    std::uintptr_t next_ = 0;
    std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> objects_;
};

// Never destroyed: modules unloaded after this library's statics are gone may still
// close their handles.
HandleTable& table() {
    static auto* const instance = new HandleTable;
    return *instance;
}

} // namespace

HANDLE insert_handle(std::shared_ptr<KernelObject> object) {
    return table().insert(std::move(object));
}

std::shared_ptr<KernelObject> find_handle(HANDLE handle, ObjectKind kind) {
    return table().find(handle, kind);
}

} // namespace knobset::win32

extern "C" BOOL WINAPI CloseHandle(HANDLE object) {
    // The object itself goes once no other call is still using it.
    if (!knobset::win32::table().remove(object)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
