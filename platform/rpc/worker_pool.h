// Threads that run queued jobs, at most `cap` at once: beyond that jobs wait their turn,
// so a peer that pipelines many slow calls cannot make unbounded threads. Threads beyond
// `core` that find nothing to do for `idle` exit. A job must never wait for a later job
// of the same pool (the cap could leave that one queued behind it): work that has to run
// whatever else is busy, such as a session's reader, does not belong here.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace knobset::rpc {

struct WorkerLimits {
    std::size_t cap = 64;
    std::size_t core = 4;
    std::chrono::milliseconds idle = std::chrono::seconds(30);
};

class WorkerPool {
public:
    explicit WorkerPool(WorkerLimits limits = {});
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    // Runs what is queued, then waits for every thread to end.
    ~WorkerPool();

    // Throws std::bad_alloc when the job cannot be queued.
    void post(std::function<void()> job);
    // Threads of the pool, busy or waiting.
    std::size_t threads();

private:
    void work();

    const WorkerLimits limits_;
    std::mutex lock_;
    std::condition_variable queued_;
    std::condition_variable ended_;
    std::deque<std::function<void()>> jobs_;
    std::size_t threads_ = 0;
    std::size_t waiting_ = 0; // threads waiting for a job
    bool stopping_ = false;
};

} // namespace knobset::rpc
