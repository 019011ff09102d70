// Our library refuses null VARIANT pointers and dangling references instead of
// dereferencing them (the system's oleaut32 faults on some of these).
#include "automation_fixtures.h"

#include <gtest/gtest.h>

namespace knobset::testing {
namespace {

TEST(NullArgumentsTest, VariantFunctionsRefuseNullPointers) {
    Variant value;
    EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
    EXPECT_EQ(VariantCopy(nullptr, value.Address()), E_INVALIDARG);
    EXPECT_EQ(VariantCopy(value.Address(), nullptr), E_INVALIDARG);
    EXPECT_EQ(VariantCopyInd(nullptr, value.Address()), E_INVALIDARG);
    EXPECT_EQ(VariantChangeType(nullptr, value.Address(), 0, VT_I4), E_INVALIDARG);
    EXPECT_EQ(VariantChangeType(value.Address(), nullptr, 0, VT_I4), E_INVALIDARG);
    // This function returns an INT rather than an HRESULT, so its refusal is FALSE.
    EXPECT_EQ(SysReAllocString(nullptr, OLESTR("x")), FALSE);
}

TEST(NullArgumentsTest, NullReferencesAreRefused) {
    // The tags cover a plain number, a string and a nested VARIANT, so the null check has to hold
    // whichever kind of target the reference names.
    for (const VARTYPE type :
         {VARTYPE(VT_BYREF | VT_I4), VARTYPE(VT_BYREF | VT_BSTR), VARTYPE(VT_BYREF | VT_VARIANT)}) {
        SCOPED_TRACE(type);
        // A plain VARIANT is enough, since a null reference owns nothing that would need clearing.
        VARIANT source;
        source.vt = type;
        source.byref = nullptr;
        Variant result;
        EXPECT_EQ(VariantCopyInd(result.Address(), &source), E_INVALIDARG);
        EXPECT_EQ(VariantChangeType(result.Address(), &source, 0, VT_I4), E_INVALIDARG);
        // Refusal must also leave the destination alone: it started as VT_EMPTY and still is after
        // both calls.
        EXPECT_EQ(result->vt, VT_EMPTY);
    }
}

} // namespace
} // namespace knobset::testing
