#include "traced_cases_out_of_memory.h"

#include "failing_allocator.h"

#include "model/boundary/guarded_call.h"

namespace boundary_test {

void RunTracedCasesOutOfMemory(
    const std::function<void(const BoundaryCase& c, long allocation, HRESULT result)>& check,
    const std::function<void(const BoundaryCase& c, bool ended)>& ended) {
    for (const BoundaryCase& c : BoundaryCases()) {
        if (c.message.empty()) {
            continue;
        }
        SetErrorInfo(0, nullptr);
        HRESULT result = S_OK;
        const bool allocationsEnded = WithEachAllocationFailing(
            [&] { result = knobset::boundary::GuardedCall(c.where, c.body); },
            [&](long index) {
                check(c, index, result);
                SetErrorInfo(0, nullptr);
            });
        ended(c, allocationsEnded);
    }
}

} // namespace boundary_test
