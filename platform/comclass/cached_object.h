// An object kept in a cache that holds one reference of its own: the object counts in
// the module's lock count only while someone besides the cache holds it (a class object).
#pragma once

#include "comclass/com_object.h"

namespace comclass {

struct LockedWhileShared {
    static void Created() noexcept {}
    static void Destroyed() noexcept {}
    static void AddedRef(ULONG count) noexcept {
        if (count == 2) {
            DllModule::LockModule();
        }
    }
    static void Released(ULONG count) noexcept {
        if (count == 1) {
            DllModule::UnlockModule();
        }
    }
};

template <class T>
using CachedObject = ObjectOf<T, LockedWhileShared>;

} // namespace comclass
