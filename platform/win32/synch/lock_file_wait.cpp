#include "internal/lock_file_wait.h"

#include "platform/kernel.h"
#include "platform/out_of_memory.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace knobset::win32 {
namespace {

using Clock = std::chrono::steady_clock;

// A wait in the kernel that its caller may leave at the deadline. A lock taken after the
// caller left is let go at once.
struct PendingLock {
    std::mutex lock;
    std::condition_variable finished;
    int file = -1;
    int operation = LOCK_EX;
    bool done = false;
    bool taken = false;
    bool caller_left = false;
};

void wait_in_kernel(const std::shared_ptr<PendingLock>& pending) {
    int result = 0;
    while ((result = ::flock(pending->file, pending->operation)) != 0 && errno == EINTR) {
    }
    std::lock_guard guard(pending->lock);
    pending->done = true;
    pending->taken = result == 0;
    if (pending->caller_left) {
        ::close(pending->file);
        return;
    }
    pending->finished.notify_one();
}

LockFileWait failed() {
    SetLastError(ERROR_INVALID_HANDLE);
    return {WAIT_FAILED, -1};
}

// Where no waiting thread can be had: polling, backing off.
LockFileWait poll_for_lock_file(int lock_file, int operation, Clock::time_point deadline) {
    auto interval = std::chrono::milliseconds(1);
    for (;;) {
        if (::flock(lock_file, operation | LOCK_NB) == 0) {
            return {WAIT_OBJECT_0, lock_file};
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            return failed();
        }
        const auto now = Clock::now();
        if (now >= deadline) {
            return {WAIT_TIMEOUT, -1};
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(interval, deadline - now));
        interval = std::min(interval * 2, std::chrono::milliseconds(16));
    }
}

} // namespace

// A lock held for a moment (one record of another writer) is waited for by polling, which
// costs nothing. A release wakes the kernel's waiters at once, though, where a poller keeps
// losing to a holder that takes the lock again straight away and gives up a record it could
// have written: a longer wait is done in the kernel, on a thread of its own.
LockFileWait wait_for_lock_file(int lock_file, int operation, Clock::time_point deadline) {
    const auto polling_ends = std::min(deadline, Clock::now() + std::chrono::milliseconds(50));
    for (;;) {
        if (::flock(lock_file, operation | LOCK_NB) == 0) {
            return {WAIT_OBJECT_0, lock_file};
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            return failed();
        }
        if (Clock::now() >= polling_ends) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (Clock::now() >= deadline) {
        return {WAIT_TIMEOUT, -1};
    }
    // An open file description of its own: an flock belongs to the description, so the
    // waiter's lock is its own until it is handed over.
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", lock_file);
    const auto pending = platform::IfOutOfMemory([] { return std::make_shared<PendingLock>(); },
                                                 [] { return std::shared_ptr<PendingLock>(); });
    if (!pending) {
        return poll_for_lock_file(lock_file, operation, deadline);
    }
    pending->operation = operation;
    pending->file = ::open(self, O_RDWR | O_CLOEXEC);
    if (pending->file < 0) {
        return poll_for_lock_file(lock_file, operation, deadline);
    }
    try {
        std::thread(wait_in_kernel, pending).detach();
    } catch (const std::exception&) {
        ::close(pending->file);
        return poll_for_lock_file(lock_file, operation, deadline);
    }
    std::unique_lock guard(pending->lock);
    if (pending->finished.wait_until(guard, deadline, [&] { return pending->done; })) {
        if (pending->taken) {
            return {WAIT_OBJECT_0, pending->file};
        }
        ::close(pending->file);
        return failed();
    }
    pending->caller_left = true;
    return {WAIT_TIMEOUT, -1};
}

} // namespace knobset::win32
