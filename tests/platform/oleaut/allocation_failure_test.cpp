// The platform's failable allocations, which the robustness tests rely on.
#include "automation_fixtures.h"
#include "internal/allocation_failure.h"

#include <gtest/gtest.h>

namespace knobset::testing {
namespace {

using knobset::platform::FailingAllocations;

TEST(AllocationFailureTest, FailsTheChosenAllocationsThenRecovers) {
    {
        FailingAllocations failing(1, 2);
        Bstr first(SysAllocString(OLESTR("a")));
        EXPECT_NE(first.get(), nullptr);
        EXPECT_EQ(SysAllocString(OLESTR("b")), nullptr);
        EXPECT_EQ(SysAllocStringByteLen("ab", 2), nullptr);
        Bstr fourth(SysAllocString(OLESTR("c")));
        EXPECT_NE(fourth.get(), nullptr);
        EXPECT_TRUE(knobset::platform::allocation_failed());
    }
    EXPECT_EQ(knobset::platform::stop_failing_allocations(), 4);
    Bstr after(SysAllocString(OLESTR("d")));
    EXPECT_NE(after.get(), nullptr);
}

TEST(AllocationFailureTest, FailuresReachTheCallersAsOutOfMemory) {
    Bstr kept(SysAllocString(OLESTR("kept")));
    BSTR raw = kept.release();
    {
        FailingAllocations failing(0);
        EXPECT_FALSE(SysReAllocString(&raw, OLESTR("lost")));
    }
    Bstr still(raw);
    EXPECT_EQ(text_of(still.get()), Text(OLESTR("kept")));

    Variant source;
    source->vt = VT_BSTR;
    source->bstrVal = SysAllocString(OLESTR("copy me"));
    Variant destination;
    destination->vt = VT_I4;
    destination->lVal = 8;
    {
        FailingAllocations failing(0, 3);
        EXPECT_EQ(VariantCopy(destination.get(), source.get()), E_OUTOFMEMORY);
        EXPECT_EQ(VariantCopyInd(destination.get(), source.get()), E_OUTOFMEMORY);
        // The destination keeps its old value when the copy cannot be made.
        EXPECT_EQ(destination->vt, VT_I4);
        EXPECT_EQ(VariantChangeType(destination.get(), destination.get(), 0, VT_BSTR),
                  E_OUTOFMEMORY);
        EXPECT_EQ(destination->vt, VT_I4);
        EXPECT_EQ(destination->lVal, 8);
    }
}

} // namespace
} // namespace knobset::testing
