#include "worker_pool.h"

#include <algorithm>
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
    queue(capped_, std::move(job));
}

void WorkerPool::post_uncapped(std::function<void()> job) {
    queue(uncapped_, std::move(job));
}

bool WorkerPool::enter() {
    std::lock_guard guard(lock_);
    if (busy_ >= limits_.cap) {
        return false;
    }
    ++busy_;
    return true;
}

void WorkerPool::leave() {
    std::lock_guard guard(lock_);
    --busy_;
    if (!capped_.empty()) {
        queued_.notify_one();
    }
}

std::size_t WorkerPool::threads() {
    std::lock_guard guard(lock_);
    return threads_;
}

void WorkerPool::queue(std::deque<std::function<void()>>& jobs, std::function<void()> job) {
    bool needs_thread = false;
    {
        std::lock_guard guard(lock_);
        jobs.push_back(std::move(job));
        const std::size_t room = limits_.cap - std::min(busy_, limits_.cap);
        needs_thread = uncapped_.size() + std::min(capped_.size(), room) > waiting_;
        if (needs_thread) {
            ++threads_;
            ++waiting_; // counted from now, so that the next job does not start another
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
        --waiting_;
        ended_.notify_all();
    }
}

bool WorkerPool::runnable() const {
    return !uncapped_.empty() || (!capped_.empty() && busy_ < limits_.cap);
}

void WorkerPool::work() {
    std::unique_lock guard(lock_);
    for (;;) {
        const bool found =
            queued_.wait_for(guard, limits_.idle, [this] { return runnable() || stopping_; });
        if (!runnable()) {
            if (stopping_ || (!found && threads_ > limits_.core)) {
                --waiting_;
                --threads_;
                ended_.notify_all();
                return;
            }
            continue;
        }
        --waiting_;
        const bool capped = uncapped_.empty();
        auto& jobs = capped ? capped_ : uncapped_;
        std::function<void()> job = std::move(jobs.front());
        jobs.pop_front();
        if (capped) {
            ++busy_;
        }
        guard.unlock();
        job();
        job = nullptr; // what the job holds goes before the lock is taken again
        guard.lock();
        if (capped) {
            --busy_;
        }
        ++waiting_;
    }
}

} // namespace knobset::rpc
