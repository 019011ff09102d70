// This program's operator new fails where the platform's allocation seam says, so that
// one numbering covers the C++ allocations of every library and the platform's own
// (BSTRs, task and local memory, the DOM's tree).
#include "failing_new.h"
#include "internal/allocation_failure.h"

bool knobset::test::AllocationFails() noexcept {
    return knobset::platform::allocation_fails();
}
