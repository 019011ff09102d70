/*
 * Checks who owns what after VariantCopy, VariantCopyInd and VariantClear. Strings are told apart
 * by pointer and content, and interfaces by the count a CountingObject keeps: it starts at 1, and
 * each owning VARIANT adds one. The tests rely on a Variant clearing itself at the end of its
 * scope, so inner blocks mark where a reference must be given back. By-reference values own
 * nothing, and their targets have to come through untouched.
 */
#include "automation_fixtures.h"

#include <gtest/gtest.h>

namespace knobset::testing {
namespace {

TEST(VariantCopyTest, DuplicatesStringsIncludingEmbeddedNuls) {
    // The length of 8 covers "key", the nul and "rest", so a copy that stopped at the nul would
    // differ.
    const Text text(OLESTR("key\0rest"), 8);
    Variant source;
    source->vt = VT_BSTR;
    // Detach hands the string over, leaving source as the one that frees it.
    source->bstrVal = bstr_of(text).Detach();
    Variant copy;
    ASSERT_EQ(VariantCopy(copy.Address(), source.Address()), S_OK);
    EXPECT_EQ(copy->vt, VT_BSTR);
    // Both VARIANTs free their string, so sharing one pointer would free it twice.
    EXPECT_NE(copy->bstrVal, source->bstrVal);
    EXPECT_EQ(text_of(copy->bstrVal), text);
}

TEST(VariantCopyTest, ClearingAndCopyingCountInterfaceReferences) {
    for (const VARTYPE type : {VT_UNKNOWN, VT_DISPATCH}) {
        SCOPED_TRACE(type);
        CountingObject object;
        {
            Variant source;
            source->vt = type;
            source->punkVal = object.unknown();
            // Pays for the release that source makes when it is cleared.
            object.AddRef();
            {
                Variant copy;
                ASSERT_EQ(VariantCopy(copy.Address(), source.Address()), S_OK);
                EXPECT_EQ(copy->punkVal, object.unknown());
                // Held by object, source and copy; the next two blocks to close give back one
                // each.
                EXPECT_EQ(object.references(), 3u);
            }
            EXPECT_EQ(object.references(), 2u);
        }
        EXPECT_EQ(object.references(), 1u);
    }
}

TEST(VariantCopyTest, ReferencesAreCopiedAsReferencesAndNeverReleased) {
    CountingObject object;
    IUnknown* held = object.unknown();
    Bstr string(SysAllocString(OLESTR("owned by the caller")));
    struct Case {
        VARTYPE type;
        void* target;
    };
    const Case cases[] = {{VT_BYREF | VT_UNKNOWN, &held}, {VT_BYREF | VT_BSTR, string.Address()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Variant source;
        source->vt = c.type;
        source->byref = c.target;
        {
            Variant copy;
            ASSERT_EQ(VariantCopy(copy.Address(), source.Address()), S_OK);
            EXPECT_EQ(copy->vt, c.type);
            EXPECT_EQ(copy->byref, c.target);
        }
        // Still 1 although two VARIANTs pointed at held: copying a reference adds nothing, and
        // clearing it releases nothing.
        EXPECT_EQ(object.references(), 1u);
    }
    EXPECT_EQ(text_of(string.Get()), Text(OLESTR("owned by the caller")));
}

TEST(VariantCopyTest, ReplacesTheDestinationsOldContent) {
    CountingObject old;
    Variant destination;
    destination->vt = VT_UNKNOWN;
    destination->punkVal = old.unknown();
    old.AddRef();
    Variant source;
    source->vt = VT_I4;
    source->lVal = 42;
    ASSERT_EQ(VariantCopy(destination.Address(), source.Address()), S_OK);
    // Had the old interface just been overwritten, the count would have stayed at 2.
    EXPECT_EQ(old.references(), 1u);
    EXPECT_EQ(destination->vt, VT_I4);
    EXPECT_EQ(destination->lVal, 42);
}

TEST(VariantCopyTest, CopyingOntoItselfKeepsTheValue) {
    Variant value;
    value->vt = VT_BSTR;
    value->bstrVal = SysAllocString(OLESTR("self"));
    // Clearing the destination first would free the very string that is to be copied.
    ASSERT_EQ(VariantCopy(value.Address(), value.Address()), S_OK);
    EXPECT_EQ(value->vt, VT_BSTR);
    EXPECT_EQ(text_of(value->bstrVal), Text(OLESTR("self")));
}

TEST(VariantCopyTest, CopyIndDereferences) {
    CountingObject object;
    IUnknown* held = object.unknown();
    Bstr string(SysAllocString(OLESTR("text")));
    LONG number = -7;
    VARIANT inner;
    VariantInit(&inner);
    inner.vt = VT_I4;
    inner.lVal = 99;

    Variant copy;
    Variant source;
    source->vt = VT_BYREF | VT_I4;
    source->plVal = &number;
    ASSERT_EQ(VariantCopyInd(copy.Address(), source.Address()), S_OK);
    EXPECT_EQ(copy->vt, VT_I4);
    EXPECT_EQ(copy->lVal, -7);

    // The tag and pointer can be overwritten without a clear, because so far source has held only
    // references.
    source->vt = VT_BYREF | VT_BSTR;
    source->pbstrVal = string.Address();
    ASSERT_EQ(VariantCopyInd(copy.Address(), source.Address()), S_OK);
    EXPECT_EQ(copy->vt, VT_BSTR);
    EXPECT_NE(copy->bstrVal, string.Get());
    EXPECT_EQ(text_of(copy->bstrVal), Text(OLESTR("text")));

    source->vt = VT_BYREF | VT_UNKNOWN;
    source->ppunkVal = &held;
    ASSERT_EQ(VariantCopyInd(copy.Address(), source.Address()), S_OK);
    EXPECT_EQ(copy->vt, VT_UNKNOWN);
    // The copy took a reference of its own, unlike a plain VariantCopy of the same source.
    EXPECT_EQ(object.references(), 2u);

    source->vt = VT_BYREF | VT_VARIANT;
    source->pvarVal = &inner;
    ASSERT_EQ(VariantCopyInd(copy.Address(), source.Address()), S_OK);
    // Overwriting copy released the interface it held from the step before.
    EXPECT_EQ(object.references(), 1u);
    EXPECT_EQ(copy->vt, VT_I4);
    EXPECT_EQ(copy->lVal, 99);

    // In place: the reference is replaced by its value.
    source->vt = VT_BYREF | VT_BSTR;
    source->pbstrVal = string.Address();
    ASSERT_EQ(VariantCopyInd(source.Address(), source.Address()), S_OK);
    EXPECT_EQ(source->vt, VT_BSTR);
    // source now owns a duplicate, so it and string can each free their own.
    EXPECT_NE(source->bstrVal, string.Get());
    EXPECT_EQ(text_of(source->bstrVal), Text(OLESTR("text")));
}

TEST(VariantCopyTest, InvalidTypesAreRefused) {
    // Two tags that name no type, and VT_VECTOR, which is not allowed in a VARIANT.
    for (const VARTYPE type : {VARTYPE{15}, VARTYPE{0x7F}, VARTYPE(VT_VECTOR | VT_I4)}) {
        SCOPED_TRACE(type);
        VARIANT source;
        source.vt = type;
        source.llVal = 0;
        Variant copy;
        copy->vt = VT_I4;
        copy->lVal = 5;
        EXPECT_EQ(VariantCopy(copy.Address(), &source), DISP_E_BADVARTYPE);
        EXPECT_EQ(VariantClear(&source), DISP_E_BADVARTYPE);
    }
}

TEST(VariantClearTest, FreesReleasesAndEmpties) {
    CountingObject object;
    Variant value;
    value->vt = VT_DISPATCH;
    value->pdispVal = &object;
    object.AddRef();
    EXPECT_EQ(VariantClear(value.Address()), S_OK);
    EXPECT_EQ(value->vt, VT_EMPTY);
    EXPECT_EQ(object.references(), 1u);

    IDispatch* referenced = &object;
    // The release above emptied value, so the tag can be set again without losing a reference.
    value->vt = VT_BYREF | VT_DISPATCH;
    value->ppdispVal = &referenced;
    EXPECT_EQ(VariantClear(value.Address()), S_OK);
    EXPECT_EQ(value->vt, VT_EMPTY);
    // Clearing a reference only resets the tag; a release here would have taken the object's own
    // count to 0.
    EXPECT_EQ(object.references(), 1u);
}

} // namespace
} // namespace knobset::testing
