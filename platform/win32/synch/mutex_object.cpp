/*
 * Takes ownership in two steps: a thread first claims the mutex inside the process by setting
 * owner_ under state_lock_, then takes the flock on the lock file with state_lock_ released, and
 * becomes owner once both succeed. Giving up runs in reverse, file lock first and owner_ last, so
 * held_fd_ and lock_file_ are touched by one thread at a time. A thread-local list keeps a
 * reference to what the thread owns and abandons it at thread end. The mark in the file's first
 * byte carries abandonment to the next owner, even in another process.
 */
#include "mutex_object.h"

#include "internal/lock_file_wait.h"
#include "lock_folder.h"

#include "platform/kernel.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace knobset::win32 {
namespace {

// The mutexes the current thread owns, abandoned when the thread ends.
class OwnedByThread {
public:
    ~OwnedByThread() {
        const auto self = std::this_thread::get_id();
        // abandon() erases from owned_; work on a copy.
        const auto owned = owned_;
        for (const auto& mutex : owned) {
            mutex->abandon(self);
        }
    }
    void add(std::shared_ptr<MutexObject> mutex) { owned_.push_back(std::move(mutex)); }
    void remove(const MutexObject* mutex) {
        const auto found = std::find_if(owned_.begin(), owned_.end(),
                                        [&](const auto& held) { return held.get() == mutex; });
        if (found != owned_.end()) {
            owned_.erase(found);
        }
    }

private:
    // Holds a mutex once however deep its recursion, because become_owner runs only for the
    // outermost acquisition. The reference keeps an owned mutex alive after its last handle is
    // closed.
    std::vector<std::shared_ptr<MutexObject>> owned_;
};

thread_local OwnedByThread owned_by_this_thread;

// The lock file's first byte: what its last owner did. A holder that dies, or whose
// thread ends, leaves held_mark behind, which the next owner reports as abandonment.
constexpr char held_mark = 'H';
constexpr char free_mark = '-';

// A mark that cannot be written only costs the next owner its abandonment report. The
// mapped byte is used when there is one: it spares two system calls per ownership.
bool write_mark(const LockFileUse& lock_file, char mark) {
    if (lock_file.mark == nullptr) {
        return ::pwrite(lock_file.fd, &mark, 1, 0) == 1;
    }
    std::atomic_ref<char>(*lock_file.mark).store(mark, std::memory_order_release);
    return true;
}

// Call only with the flock held, since reading the old mark and writing the new one must not
// interleave with another owner. Finding 'H' gives WAIT_ABANDONED; finding '-' gives
// WAIT_OBJECT_0.
DWORD mark_held(const LockFileUse& lock_file) {
    char last = free_mark;
    if (lock_file.mark != nullptr) {
        last =
            std::atomic_ref<char>(*lock_file.mark).exchange(held_mark, std::memory_order_acq_rel);
    } else {
        // A new, empty lock file yields 0 bytes here and counts as free, not abandoned.
        if (::pread(lock_file.fd, &last, 1, 0) != 1) {
            last = free_mark;
        }
        write_mark(lock_file, held_mark);
    }
    return last == held_mark ? WAIT_ABANDONED : WAIT_OBJECT_0;
}

} // namespace

MutexObject::~MutexObject() {
    if (held_fd_ >= 0 && held_fd_ != lock_file_.fd) {
        ::close(held_fd_);
    }
    if (lock_file_.fd >= 0) {
        release_lock_file(lock_file_.fd);
    }
}

DWORD MutexObject::wait(DWORD milliseconds) {
    const auto self = std::this_thread::get_id();
    std::optional<Clock::time_point> deadline;
    if (milliseconds != INFINITE) {
        deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    }
    std::unique_lock guard(state_lock_);
    // Re-entry touches neither the file lock nor the deadline, so it succeeds even with a timeout
    // of 0. Two waits then need two releases.
    if (owner_ == self) {
        ++recursion_;
        return WAIT_OBJECT_0;
    }
    const auto free = [&] { return owner_ == std::thread::id{}; };
    if (!deadline) {
        released_.wait(guard, free);
    } else if (!released_.wait_until(guard, *deadline, free)) {
        return WAIT_TIMEOUT;
    }
    // Claimed in this process; other threads wait here while the file lock is taken.
    owner_ = self;
    // The file lock may block for long; with state_lock_ free, other threads can still run into
    // their own timeouts.
    guard.unlock();
    const DWORD across = lock_across_processes(deadline);
    guard.lock();
    // abandoned_ stays set on this path, so a failed or timed-out attempt does not use up the
    // report meant for the next owner.
    if (across != WAIT_OBJECT_0 && across != WAIT_ABANDONED) {
        give_up_ownership(guard);
        return across;
    }
    become_owner();
    const bool was_abandoned = abandoned_ || across == WAIT_ABANDONED;
    abandoned_ = false;
    return was_abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
}

bool MutexObject::try_take_initial_ownership() {
    std::unique_lock guard(state_lock_);
    owner_ = std::this_thread::get_id();
    guard.unlock();
    // A deadline of now leaves no time to wait for another process. A mutex without a lock file
    // name gets WAIT_OBJECT_0 straight away.
    const DWORD across = lock_across_processes(Clock::now());
    guard.lock();
    if (across != WAIT_OBJECT_0 && across != WAIT_ABANDONED) {
        give_up_ownership(guard);
        return false;
    }
    become_owner();
    return true;
}

bool MutexObject::release() {
    // Leaving the thread's list may drop the last reference.
    const auto keep_alive = shared_from_this();
    std::unique_lock guard(state_lock_);
    if (owner_ != std::this_thread::get_id() || recursion_ == 0) {
        SetLastError(ERROR_NOT_OWNER);
        return false;
    }
    if (--recursion_ == 0) {
        // Must precede give_up_ownership: once owner_ is cleared, another thread may enter
        // lock_across_processes and set held_fd_ itself.
        unlock_across_processes(true);
        owned_by_this_thread.remove(this);
        give_up_ownership(guard);
    }
    return true;
}

void MutexObject::abandon(std::thread::id ending_thread) {
    const auto keep_alive = shared_from_this();
    std::unique_lock guard(state_lock_);
    if (owner_ != ending_thread || recursion_ == 0) {
        return;
    }
    recursion_ = 0;
    abandoned_ = true;
    unlock_across_processes(false);
    owned_by_this_thread.remove(this);
    give_up_ownership(guard);
}

void MutexObject::become_owner() {
    recursion_ = 1;
    owned_by_this_thread.add(shared_from_this());
}

// Returns with the guard unlocked, so callers must not touch guarded state afterwards. Waking one
// waiter is enough, as only one can become owner.
void MutexObject::give_up_ownership(std::unique_lock<std::mutex>& guard) {
    owner_ = {};
    guard.unlock();
    released_.notify_one();
}

DWORD MutexObject::lock_across_processes(std::optional<Clock::time_point> deadline) {
    if (lock_file_name_.empty()) {
        return WAIT_OBJECT_0;
    }
    // Opened at the first acquisition and kept until the destructor gives it back.
    if (lock_file_.fd < 0) {
        lock_file_ = acquire_lock_file(lock_file_name_);
        if (lock_file_.fd < 0) {
            return WAIT_FAILED;
        }
    }
    if (!deadline) {
        // A signal can interrupt the blocking flock; EINTR therefore just tries again.
        while (::flock(lock_file_.fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                SetLastError(ERROR_INVALID_HANDLE);
                return WAIT_FAILED;
            }
        }
        held_fd_ = lock_file_.fd;
        return mark_held(lock_file_);
    }
    const LockFileWait waited = wait_for_lock_file(lock_file_.fd, LOCK_EX, *deadline);
    if (waited.result != WAIT_OBJECT_0) {
        return waited.result;
    }
    // The lock may sit on a descriptor other than lock_file_.fd; unlocking must use this one.
    held_fd_ = waited.holder;
    return mark_held(lock_file_);
}

void MutexObject::unlock_across_processes(bool released) {
    if (held_fd_ < 0) {
        return;
    }
    // Written while the flock is still held. Afterwards, the next owner could already have stored
    // 'H', and a late '-' would hide its abandonment.
    if (released) {
        write_mark(lock_file_, free_mark);
    }
    ::flock(held_fd_, LOCK_UN);
    if (held_fd_ != lock_file_.fd) {
        ::close(held_fd_);
    }
    held_fd_ = -1;
}

} // namespace knobset::win32
