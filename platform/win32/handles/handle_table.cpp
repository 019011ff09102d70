#include "handle_table.h"

#include "platform/files.h"
#include "platform/kernel.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace knobset::win32 {
namespace {

// Open addressing on the handle's own number: handles are handed out in sequence, so they
// fall in consecutive slots, and a lookup reads one slot beside its object rather than a
// bucket, a node and a division.
class HandleTable {
public:
    HANDLE insert(std::shared_ptr<KernelObject> object) {
        std::lock_guard guard(lock_);
        if ((count_ + 1) * 2 > slots_.size()) {
            grow();
        }
        // Multiples of 4 from 4 up, as Windows hands them out; the counter never wraps in
        // practice, so a closed handle is not reused.
        next_ += 4;
        place(Slot{next_, std::move(object)});
        ++count_;
        return reinterpret_cast<HANDLE>(next_);
    }

    std::shared_ptr<KernelObject> find(HANDLE handle, ObjectKind kind) {
        std::lock_guard guard(lock_);
        const Slot* slot = slot_of(reinterpret_cast<std::uintptr_t>(handle));
        if (slot == nullptr || slot->object->kind() != kind) {
            return nullptr;
        }
        return slot->object;
    }

    std::shared_ptr<KernelObject> remove(HANDLE handle) {
        std::lock_guard guard(lock_);
        Slot* slot = slot_of(reinterpret_cast<std::uintptr_t>(handle));
        if (slot == nullptr) {
            return nullptr;
        }
        auto object = std::move(slot->object);
        close_gap(static_cast<std::size_t>(slot - slots_.data()));
        --count_;
        return object;
    }

private:
    struct Slot {
        std::uintptr_t handle = 0; // 0 marks a free slot
        std::shared_ptr<KernelObject> object;
    };

    std::size_t home_of(std::uintptr_t handle) const { return (handle / 4) & (slots_.size() - 1); }
    std::size_t after(std::size_t index) const { return (index + 1) & (slots_.size() - 1); }

    Slot* slot_of(std::uintptr_t handle) {
        if (handle == 0 || slots_.empty()) {
            return nullptr;
        }
        for (std::size_t index = home_of(handle);; index = after(index)) {
            Slot& slot = slots_[index];
            if (slot.handle == handle) {
                return &slot;
            }
            if (slot.handle == 0) {
                return nullptr;
            }
        }
    }

    void place(Slot slot) {
        std::size_t index = home_of(slot.handle);
        while (slots_[index].handle != 0) {
            index = after(index);
        }
        slots_[index] = std::move(slot);
    }

    // Pulls back every later slot of the run that may sit in the freed one, so that a
    // search still stops only at a free slot it could not have passed.
    void close_gap(std::size_t gap) {
        for (std::size_t index = after(gap); slots_[index].handle != 0; index = after(index)) {
            const std::size_t mask = slots_.size() - 1;
            const std::size_t home = home_of(slots_[index].handle);
            if (((index - home) & mask) >= ((index - gap) & mask)) {
                slots_[gap] = std::move(slots_[index]);
                gap = index;
            }
        }
        slots_[gap] = Slot{};
    }

    void grow() {
        std::vector<Slot> old(slots_.empty() ? 64 : slots_.size() * 2);
        old.swap(slots_);
        for (Slot& slot : old) {
            if (slot.handle != 0) {
                place(std::move(slot));
            }
        }
    }

    std::mutex lock_;
    std::uintptr_t next_ = 0;
    std::size_t count_ = 0;
    std::vector<Slot> slots_; // a power of two long, at most half full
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
