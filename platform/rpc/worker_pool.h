// Threads that run queued jobs. Capped jobs (calls) run on at most `cap` threads at once:
// beyond that they wait their turn, so a peer that pipelines many slow calls cannot make
// unbounded threads. Uncapped jobs (a session's reader) always get a thread, a waiting
// one or a new one, so a capped job may wait for what an uncapped one does (a call that
// waits for the frame of its callback) but never for a later capped job. Threads beyond
// `core` that find nothing to do for `idle` exit.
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

    // Both throw std::bad_alloc when the job cannot be queued.
    void post(std::function<void()> job);
    void post_uncapped(std::function<void()> job);

    // For an uncapped job that turns into capped work on its own thread: whether there
    // is room under the cap (then leave() ends the work).
    bool enter();
    void leave();

    // Threads of the pool, busy or waiting.
    std::size_t threads();

private:
    void queue(std::deque<std::function<void()>>& jobs, std::function<void()> job);
    bool runnable() const;
    void work();

    const WorkerLimits limits_;
    std::mutex lock_;
    std::condition_variable queued_;
    std::condition_variable ended_;
    std::deque<std::function<void()>> capped_;
    std::deque<std::function<void()>> uncapped_;
    std::size_t threads_ = 0;
    std::size_t waiting_ = 0; // threads waiting for a job, or about to start
    std::size_t busy_ = 0;    // threads doing capped work
    bool stopping_ = false;
};

} // namespace knobset::rpc
