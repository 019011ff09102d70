#include "failing_allocator.h"

#include "failing_new.h"

#include <atomic>

namespace {

std::atomic<bool> g_armed{false};
std::atomic<long> g_remaining{0};
std::atomic<bool> g_failed{false};

} // namespace

bool knobset::test::AllocationFails() noexcept {
    if (g_armed.load() && g_remaining.fetch_sub(1) == 0) {
        g_failed = true;
        return true;
    }
    return false;
}

namespace boundary_test {

AllocationFailure::AllocationFailure(long index) {
    g_failed = false;
    g_remaining = index;
    g_armed = true;
}

AllocationFailure::~AllocationFailure() {
    g_armed = false;
}

bool AllocationFailure::Happened() const {
    return g_failed.load();
}

} // namespace boundary_test

namespace boundary_test {

bool WithEachAllocationFailing(const std::function<void()>& run,
                               const std::function<void(long index)>& check) {
    constexpr long kEnough = 100000;
    for (long index = 0; index < kEnough; ++index) {
        bool failed = false;
        {
            AllocationFailure failure(index);
            run();
            failed = failure.Happened();
        }
        check(index);
        if (!failed) {
            return true;
        }
    }
    return false;
}

} // namespace boundary_test
