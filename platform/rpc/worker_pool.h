// Threads that run queued jobs. A job that finds no thread waiting gets a new one, so a
// job may wait for a later one (a reader for the call that calls back); threads that
// finish wait for the next job and live as long as the process.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace knobset::rpc {

class WorkerPool {
public:
    WorkerPool() = default;
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void post(std::function<void()> job);

private:
    void work();

    std::mutex lock_;
    std::condition_variable queued_;
    std::deque<std::function<void()>> jobs_;
    std::size_t waiting_ = 0; // threads waiting for a job
};

} // namespace knobset::rpc
