// Section and param objects: filled by the collections, or created bare by a host.
#include "TrnKnobsetParam.h"
#include "TrnKnobsetSection.h"
#include "comclass/creator.h"
#include "model_support.h"

#include <gtest/gtest.h>

namespace knobset::model_test {
namespace {

// Makes the object through its InstanceCreator with no outer object, so none of the collections
// has had a chance to fill it.
template <class Class, class Interface>
ComPtr<Interface> CreatedByHost() {
    ComPtr<Interface> object;
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one. After a failure the caller still gets the pointer as it stands.
    EXPECT_EQ(comclass::InstanceCreator<Class>::CreateInstance(nullptr, uuidof<Interface>(),
                                                               object.PutVoid()),
              S_OK);
    return object;
}

TEST(Items, KeysValuesAndNamesComeBackWhole) {
    // Empty texts are empty BSTRs, never null; embedded NULs and non-ASCII survive.
    const Wide withNul(OLESTR("a\0b"), 3);
    // withNul was built with an explicit length of 3, because a string made from the bare literal
    // would end at the NUL and hold only "a".
    const ComPtr<ParamsObject> params =
        NewParams({{OLESTR(""), OLESTR("")}, {withNul, OLESTR("\u00e9t\u00e9")}});
    ComPtr<ITrnKnobsetParam> empty;
    ComPtr<ITrnKnobsetParam> other;
    ASSERT_EQ(params->get_Item(PositionIndex(0), empty.Put()), S_OK);
    ASSERT_EQ(params->get_Item(PositionIndex(1), other.Put()), S_OK);

    EXPECT_EQ(Read(empty.Get(), &ITrnKnobsetParam::get_Key), "");
    EXPECT_EQ(Read(empty.Get(), &ITrnKnobsetParam::get_Value), "");
    // The expected text has a backslash escape where the NUL was, so a key cut off at the NUL
    // would read as "a" and fail.
    EXPECT_EQ(Read(other.Get(), &ITrnKnobsetParam::get_Key), "a\\u0000b");
    EXPECT_EQ(Read(other.Get(), &ITrnKnobsetParam::get_Value), "\\u00E9t\\u00E9");

    // Section names go the same way, with an empty name placed before the one that is read.
    const ComPtr<SectionsObject> sections = SectionsNamed({OLESTR(""), withNul});
    ComPtr<ITrnKnobsetSection> section;
    ASSERT_EQ(sections->get_Item(PositionIndex(1), section.Put()), S_OK);
    EXPECT_EQ(Read(section.Get(), &ITrnKnobsetSection::get_Name), "a\\u0000b");
}

// Reads the key twice and then spoils one copy, to show that neither copy shares storage with the
// param or with the other.
TEST(Items, EveryReadIsANewBstrOfTheCaller) {
    const ComPtr<ParamsObject> params = NewParams({{OLESTR("key"), OLESTR("value")}});
    ComPtr<ITrnKnobsetParam> param;
    ASSERT_EQ(params->get_Item(PositionIndex(0), param.Put()), S_OK);
    Bstr first;
    Bstr second;
    ASSERT_EQ(param->get_Key(first.Put()), S_OK);
    ASSERT_EQ(param->get_Key(second.Put()), S_OK);
    EXPECT_NE(first.Get(), second.Get());
    // Overwrites the caller's own buffer in place, making it "Xey". If get_Key had handed out the
    // param's own string, the next read would show it.
    first.Get()[0] = OLESTR('X');
    EXPECT_EQ(Read(param.Get(), &ITrnKnobsetParam::get_Key), "key");
}

// Every getter of both item types must check its out-pointer before it writes.
TEST(Items, NullOutPointersAreRefused) {
    const ComPtr<ParamsObject> params = NewParams({{OLESTR("k"), OLESTR("v")}});
    ComPtr<ITrnKnobsetParam> param;
    ASSERT_EQ(params->get_Item(PositionIndex(0), param.Put()), S_OK);
    EXPECT_EQ(param->get_Key(nullptr), E_POINTER);
    EXPECT_EQ(param->get_Value(nullptr), E_POINTER);

    const ComPtr<SectionsObject> sections = SectionsNamed({OLESTR("s")});
    ComPtr<ITrnKnobsetSection> section;
    ASSERT_EQ(sections->get_Item(PositionIndex(0), section.Put()), S_OK);
    EXPECT_EQ(section->get_Name(nullptr), E_POINTER);
    EXPECT_EQ(section->get_Params(nullptr), E_POINTER);
}

TEST(Items, ASectionHandsOutItsOwnParamsEveryTime) {
    const ComPtr<ParamsObject> params = NewParams({{OLESTR("k"), OLESTR("v")}});
    const ComPtr<SectionsObject> sections = NewSections();
    // Added directly and not through SectionsNamed, so that the test knows which params object the
    // section was given.
    sections->AddSection(OLESTR("s"), params.Get());
    ComPtr<ITrnKnobsetSection> section;
    ASSERT_EQ(sections->get_Item(PositionIndex(0), section.Put()), S_OK);

    ComPtr<ITrnKnobsetParams> first;
    ComPtr<ITrnKnobsetParams> second;
    ASSERT_EQ(section->get_Params(first.Put()), S_OK);
    ASSERT_EQ(section->get_Params(second.Put()), S_OK);
    // Equal pointers mean that get_Params returns the one stored collection and does not build a
    // copy for each call.
    EXPECT_EQ(first.Get(), second.Get());
    // The cast brings the class pointer to the same interface that get_Params returned, so that
    // like is compared with like.
    EXPECT_EQ(first.Get(), static_cast<ITrnKnobsetParams*>(params.Get()));

    // The host's reference keeps the params alive past the section and its collection.
    section.Reset();
    second.Reset();
    LONG count = 0;
    ASSERT_EQ(first->get_Count(&count), S_OK);
    EXPECT_EQ(count, 1);
}

// Nothing was ever stored in these objects, yet their texts must read as empty instead of failing.
TEST(Items, CreatedByAHostTheyAreEmpty) {
    const ComPtr<ITrnKnobsetParam> param = CreatedByHost<CTrnKnobsetParam, ITrnKnobsetParam>();
    EXPECT_EQ(Read(param.Get(), &ITrnKnobsetParam::get_Key), "");
    EXPECT_EQ(Read(param.Get(), &ITrnKnobsetParam::get_Value), "");

    const ComPtr<ITrnKnobsetSection> section =
        CreatedByHost<CTrnKnobsetSection, ITrnKnobsetSection>();
    EXPECT_EQ(Read(section.Get(), &ITrnKnobsetSection::get_Name), "");
    // No params collection: a failure, and the out-pointer left null.
    ITrnKnobsetParams* params = reinterpret_cast<ITrnKnobsetParams*>(1);
    // The pointer starts at 1, a value that is never dereferenced, so that the null found
    // afterwards must have been written by the call itself.
    EXPECT_EQ(section->get_Params(&params), E_UNEXPECTED);
    EXPECT_EQ(params, nullptr);
}

TEST(Items, ObjectsCountInTheModuleUntilTheLastReference) {
    // The checks are relative to this count, so objects that are alive before the test do not
    // disturb them.
    const LONG before = LockCount();
    {
        // Not const, since the collection is released by hand before the block ends.
        ComPtr<SectionsObject> sections = SectionsNamed({OLESTR("a"), OLESTR("b")});
        // The collection, two sections and their two params collections.
        EXPECT_EQ(LockCount(), before + 5);
        ComPtr<ITrnKnobsetSection> kept;
        ASSERT_EQ(sections->get_Item(PositionIndex(1), kept.Put()), S_OK);
        // Drops the collection, the first section and that section's params: 5 less 3 leaves the 2
        // expected below.
        sections.Reset();
        EXPECT_EQ(LockCount(), before + 2) << "the kept section and its params";
    }
    // kept went out of scope with the block, so the last section and its params must be gone too.
    EXPECT_EQ(LockCount(), before);
}

} // namespace
} // namespace knobset::model_test
