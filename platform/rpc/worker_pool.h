// A few threads that run queued jobs; they live as long as the process.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace knobset::rpc {

class WorkerPool {
public:
    explicit WorkerPool(unsigned threads);
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void post(std::function<void()> job);

private:
    void work();

    std::mutex lock_;
    std::condition_variable queued_;
    std::deque<std::function<void()>> jobs_;
};

} // namespace knobset::rpc
