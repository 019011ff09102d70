#include "internal/allocation_failure.h"

#include <atomic>

namespace {

// Constant-initialised, so that allocations during static construction and teardown
// may ask as well.
std::atomic<bool> g_armed{false};
std::atomic<long> g_counted{0};
std::atomic<long> g_first{0};
std::atomic<long> g_count{0};
std::atomic<bool> g_failed{false};

} // namespace

namespace knobset::platform {

bool allocation_fails() noexcept {
    if (!g_armed.load(std::memory_order_acquire)) {
        return false;
    }
    const long position = g_counted.fetch_add(1) - g_first.load();
    if (position < 0 || position >= g_count.load()) {
        return false;
    }
    g_failed.store(true);
    return true;
}

void fail_allocations(long first, long count) noexcept {
    g_armed.store(false);
    g_counted.store(0);
    g_first.store(first);
    g_count.store(count);
    g_failed.store(false);
    g_armed.store(true, std::memory_order_release);
}

long stop_failing_allocations() noexcept {
    g_armed.store(false);
    return g_counted.load();
}

bool allocation_failed() noexcept {
    return g_failed.load();
}

} // namespace knobset::platform
