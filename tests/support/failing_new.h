// Global operator new for a test program (and so for every library in its process),
// able to fail: failing_new.cpp asks the program's AllocationFails() before each
// allocation; the throwing forms then throw std::bad_alloc, the nothrow forms answer null.
#pragma once

namespace knobset::test {

// Defined by the program that links knobset::failing_new.
bool AllocationFails() noexcept;

} // namespace knobset::test
