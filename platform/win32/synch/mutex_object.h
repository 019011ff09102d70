// A Win32 mutex: owned by one thread at a time, re-entrant for it, abandoned when the
// owning thread ends without releasing it. A named mutex also holds an flock on its lock
// file while a thread of this process owns it, which serialises processes.
#pragma once

#include "handles/handle_table.h"
#include "lock_folder.h"

#include "platform/types.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace knobset::win32 {

class MutexObject final : public KernelObject, public std::enable_shared_from_this<MutexObject> {
public:
    static constexpr ObjectKind kind_tag = ObjectKind::mutex;

    // An empty lock file name makes a mutex of this process only.
    explicit MutexObject(std::string lock_file_name)
        : KernelObject(kind_tag), lock_file_name_(std::move(lock_file_name)) {}
    ~MutexObject() override;
    MutexObject(const MutexObject&) = delete;
    MutexObject& operator=(const MutexObject&) = delete;

    // WAIT_OBJECT_0, WAIT_ABANDONED, WAIT_TIMEOUT, or WAIT_FAILED with the last error set.
    DWORD wait(DWORD milliseconds);
    // For a new mutex created initially owned: takes it unless another process holds it.
    bool try_take_initial_ownership();
    // False (ERROR_NOT_OWNER) when the calling thread does not own the mutex.
    bool release();
    // The owning thread ends: the next waiter gets WAIT_ABANDONED.
    void abandon(std::thread::id ending_thread);

private:
    using Clock = std::chrono::steady_clock;

    // WAIT_ABANDONED when the last owner never released the lock file.
    DWORD lock_across_processes(std::optional<Clock::time_point> deadline);
    // released false: the owner's thread ended, and the lock file says so to the next.
    void unlock_across_processes(bool released);
    void become_owner();
    void give_up_ownership(std::unique_lock<std::mutex>& guard);

    std::mutex state_lock_;
    std::condition_variable released_;
    std::thread::id owner_{};
    ULONG recursion_ = 0;
    bool abandoned_ = false;
    // Touched only by the thread that is taking or holds ownership.
    std::string lock_file_name_;
    LockFileUse lock_file_;
    // The descriptor whose flock is held (lock_file_'s or one of its own), -1 when none.
    int held_fd_ = -1;
};

} // namespace knobset::win32
