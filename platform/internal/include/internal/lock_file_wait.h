// Waiting for the flock of a lock file (a named mutex's, the registry store's) until a
// deadline.
#pragma once

#include "platform/types.h"

#include <chrono>

namespace knobset::win32 {

struct LockFileWait {
    DWORD result; // WAIT_OBJECT_0, WAIT_TIMEOUT, or WAIT_FAILED with the last error set
    // The descriptor that holds the lock: lock_file itself, or a description of its own of
    // the same file, which the holder closes when it unlocks.
    int holder;
};

// operation: LOCK_EX or LOCK_SH.
LockFileWait wait_for_lock_file(int lock_file, int operation,
                                std::chrono::steady_clock::time_point deadline);

} // namespace knobset::win32
