// The exporter's pool of call threads: bounded however many slow jobs arrive, every job
// still runs, and the threads beyond the core go once idle.
#include "worker_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using knobset::rpc::WorkerLimits;
using knobset::rpc::WorkerPool;
using namespace std::chrono_literals;

constexpr WorkerLimits limits{4, 1, 50ms};

// Slow jobs that record how many run at once and how many threads the pool has.
class SlowJobs {
public:
    explicit SlowJobs(WorkerPool& pool) : pool_(pool) {}

    void post(int count) {
        for (int i = 0; i < count; ++i) {
            pool_.post([this] { run(); });
        }
    }
    bool finished_within(int count, std::chrono::seconds limit) {
        std::unique_lock guard(lock_);
        return done_cv_.wait_for(guard, limit, [&] { return done_ == count; });
    }

    int most_running() const { return mostRunning_; }
    std::size_t most_threads() const { return mostThreads_; }

private:
    void run() {
        const int now = ++running_;
        note(mostRunning_, now);
        note(mostThreads_, pool_.threads());
        std::this_thread::sleep_for(20ms);
        --running_;
        std::lock_guard guard(lock_);
        ++done_;
        done_cv_.notify_all();
    }
    template <class T, class U>
    static void note(std::atomic<T>& most, U value) {
        T seen = most.load();
        while (static_cast<T>(value) > seen && !most.compare_exchange_weak(seen, value)) {
        }
    }

    WorkerPool& pool_;
    std::atomic<int> running_{0};
    std::atomic<int> mostRunning_{0};
    std::atomic<std::size_t> mostThreads_{0};
    std::mutex lock_;
    std::condition_variable done_cv_;
    int done_ = 0;
};

bool threads_fall_to(WorkerPool& pool, std::size_t count, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (pool.threads() != count) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

TEST(WorkerPool, ManySlowJobsQueueBeyondTheCapAndAllRun) {
    WorkerPool pool(limits);
    SlowJobs jobs(pool);
    jobs.post(40);
    ASSERT_TRUE(jobs.finished_within(40, 30s));
    EXPECT_EQ(jobs.most_running(), static_cast<int>(limits.cap))
        << "the cap is reached, not passed";
    EXPECT_LE(jobs.most_threads(), limits.cap);
}

TEST(WorkerPool, IdleThreadsBeyondTheCoreExitAndNewJobsStillRun) {
    WorkerPool pool(limits);
    SlowJobs jobs(pool);
    jobs.post(8);
    ASSERT_TRUE(jobs.finished_within(8, 30s));
    EXPECT_TRUE(threads_fall_to(pool, limits.core, 10s));
    jobs.post(8);
    EXPECT_TRUE(jobs.finished_within(16, 30s));
}

// Capped work that waits for an uncapped job (a call waiting for the frame its reader
// has yet to read) does not starve it, with or without room left under the cap.
TEST(WorkerPool, UncappedJobsRunWhileCappedWorkFillsTheCap) {
    WorkerPool pool(limits);
    std::mutex lock;
    std::condition_variable changed;
    bool read = false;
    int done = 0;
    const auto waiting_call = [&] {
        std::unique_lock guard(lock);
        changed.wait(guard, [&] { return read; });
        ++done;
        changed.notify_all();
    };
    ASSERT_TRUE(pool.enter()) << "this thread's own call takes a slot";
    for (std::size_t i = 1; i < limits.cap + 2; ++i) {
        pool.post(waiting_call);
    }
    pool.post_uncapped([&] {
        std::lock_guard guard(lock);
        read = true;
        changed.notify_all();
    });
    pool.leave();
    std::unique_lock guard(lock);
    EXPECT_TRUE(
        changed.wait_for(guard, 30s, [&] { return done == static_cast<int>(limits.cap) + 1; }));
}

TEST(WorkerPool, DestructionRunsWhatIsQueued) {
    std::atomic<int> done{0};
    {
        WorkerPool pool(limits);
        for (int i = 0; i < 12; ++i) {
            pool.post([&] {
                std::this_thread::sleep_for(5ms);
                ++done;
            });
        }
    }
    EXPECT_EQ(done.load(), 12);
}

} // namespace
