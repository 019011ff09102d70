// One chosen allocation of this test program's operator new failing, so a test can run
// into memory running out at every allocation a piece of code makes.
#pragma once

#include <functional>

namespace boundary_test {

class AllocationFailure {
public:
    // The allocation at position index (0 = the next one) throws std::bad_alloc.
    explicit AllocationFailure(long index);
    ~AllocationFailure();
    AllocationFailure(const AllocationFailure&) = delete;
    AllocationFailure& operator=(const AllocationFailure&) = delete;

    // Whether the chosen allocation came while this was armed.
    bool Happened() const;
};

// Runs run with its first, second, ... allocation failing, and check after each run
// (outside the failure), until a run gets through; false if that never happens.
bool WithEachAllocationFailing(const std::function<void()>& run,
                               const std::function<void(long index)>& check);

} // namespace boundary_test
