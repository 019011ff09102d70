// The traced boundary cases run again with memory running out at each of their
// allocations in turn, for the test program and for the host program to check alike.
#pragma once

#include "boundary_cases.h"

#include <functional>

namespace boundary_test {

// Runs each case that traces a record through GuardedCall with its first, second, ...
// allocation failing. After each run check hears the case, the allocation that failed
// and the result, while the run's error information is still the thread's (it is
// cleared afterwards); ended hears whether the case's allocations came to an end.
void RunTracedCasesOutOfMemory(
    const std::function<void(const BoundaryCase& c, long allocation, HRESULT result)>& check,
    const std::function<void(const BoundaryCase& c, bool ended)>& ended);

} // namespace boundary_test
