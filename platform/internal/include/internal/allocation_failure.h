// A test seam for running out of memory. Every allocation the platform makes for its
// callers (BSTRs, task and local memory, the DOM's tree) asks allocation_fails() first,
// and a test program's own operator new can ask it too, so that one numbering covers
// every allocation a piece of work makes. The kernel library holds the one counter.
#pragma once

namespace knobset::platform {

// Whether the allocation about to be made must fail; counts it while armed.
bool allocation_fails() noexcept;

// Of the allocations from now on, those at positions first to first + count - 1 fail
// (0 is the next one); replaces what was armed before.
void fail_allocations(long first, long count) noexcept;
// Disarms; answers how many allocations were counted since arming.
long stop_failing_allocations() noexcept;
// Whether an allocation failed since arming.
bool allocation_failed() noexcept;

// Failing allocations for one scope.
class FailingAllocations {
public:
    explicit FailingAllocations(long first, long count = 1) { fail_allocations(first, count); }
    ~FailingAllocations() { stop_failing_allocations(); }
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;
};

} // namespace knobset::platform
