#include "worker_pool.h"

#include <system_error>
#include <thread>
#include <utility>

namespace knobset::rpc {

WorkerPool::WorkerPool(WorkerLimits limits) : limits_(limits) {}

WorkerPool::~WorkerPool() {
    std::unique_lock guard(lock_);
    stopping_ = true;
    queued_.notify_all();
    ended_.wait(guard, [this] { return threads_ == 0; });
}

void WorkerPool::post(std::function<void()> job) {
    bool needs_thread = false;
    {
        std::lock_guard guard(lock_);
        jobs_.push_back(std::move(job));
        needs_thread = jobs_.size() > waiting_ && threads_ < limits_.cap;
        if (needs_thread) {
            ++threads_;
        }
    }
    if (!needs_thread) {
        queued_.notify_one();
        return;
    }
    try {
        std::thread([this] { work(); }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the job waits for one that finishes.
        std::lock_guard guard(lock_);
        --threads_;
        ended_.notify_all();
    }
}

std::size_t WorkerPool::threads() {
    std::lock_guard guard(lock_);
    return threads_;
}

void WorkerPool::work() {
    std::unique_lock guard(lock_);
    for (;;) {
        ++waiting_;
        const bool found =
            queued_.wait_for(guard, limits_.idle, [this] { return !jobs_.empty() || stopping_; });
        --waiting_;
        if (jobs_.empty()) {
            if (stopping_ || (!found && threads_ > limits_.core)) {
                --threads_;
                ended_.notify_all();
                return;
            }
            continue;
        }
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        guard.unlock();
        job();
        job = nullptr; // what the job holds goes before the lock is taken again
        guard.lock();
    }
}

} // namespace knobset::rpc
