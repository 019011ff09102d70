#include "worker_pool.h"

#include <system_error>
#include <thread>

namespace knobset::rpc {

void WorkerPool::post(std::function<void()> job) {
    bool needs_thread = false;
    {
        std::lock_guard guard(lock_);
        jobs_.push_back(std::move(job));
        needs_thread = jobs_.size() > waiting_;
    }
    if (!needs_thread) {
        queued_.notify_one();
        return;
    }
    try {
        std::thread([this] { work(); }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the job waits for one that finishes.
    }
}

void WorkerPool::work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock guard(lock_);
            ++waiting_;
            queued_.wait(guard, [this] { return !jobs_.empty(); });
            --waiting_;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

} // namespace knobset::rpc
