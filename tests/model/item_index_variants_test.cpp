// get_Item with the index kinds a script host passes besides integers and names: currency,
// dates, DECIMALs and hexadecimal or octal text by reference, all read as positions.
#include "model_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace knobset::model_test {
namespace {

// The fixture's names by position; "&H2" is a name as well as a number's text.
const std::vector<Wide>& Names() {
    // The order matters to the cases below: "two" stands at 2 and "&H2" at 3, so the position
    // found tells whether the text "&H2" was read as a number or as a name. There are five names,
    // so 4 is the last valid position.
    static const std::vector<Wide> names = {OLESTR("zero"), OLESTR("one"), OLESTR("two"),
                                            OLESTR("&H2"), OLESTR("four")};
    return names;
}

// An index VARIANT and what it refers to, owned together.
struct IndexValue {
    // By value, the content sits in index itself. By reference, index points into referred or at
    // text, so the whole IndexValue must live until the call that uses index has returned.
    VARIANT index{};
    VARIANT referred{};
    BSTR text = nullptr;

    IndexValue() = default;
    // Not copyable: a copy's index would still point into the first object, and both destructors
    // would free the same BSTR.
    IndexValue(const IndexValue&) = delete;
    IndexValue& operator=(const IndexValue&) = delete;
    // text is the only owner. bstrVal and pbstrVal in index merely refer to it, so index is never
    // cleared, and freeing a null text does nothing.
    ~IndexValue() { SysFreeString(text); }
};

using Fill = std::function<void(IndexValue&)>;

// Currency counts ten-thousandths: 10000 is 1.0 and 15000 is 1.5.
Fill Currency(LONGLONG tenThousandths, bool byReference = false) {
    // Captures by value, because the Fill runs inside the test, long after this function has
    // returned.
    return [=](IndexValue& v) {
        v.referred.vt = VT_CY;
        v.referred.cyVal.int64 = tenThousandths;
        v.index = v.referred;
        if (byReference) {
            // The pointer replaces the amount in index, as both share the same union. The amount
            // survives in referred, which the pointer aims at.
            v.index.vt = VT_BYREF | VT_CY;
            v.index.pcyVal = &v.referred.cyVal;
        }
    };
}

Fill Date(double days) {
    return [=](IndexValue& v) {
        v.index.vt = VT_DATE;
        v.index.date = days;
    };
}

// The value is mantissa divided by ten to the power of scale: 150 with scale 2 is 1.50, and 5 with
// scale 1 is 0.5.
Fill Decimal(ULONGLONG mantissa, BYTE scale, bool byReference = false) {
    return [=](IndexValue& v) {
        // A DECIMAL covers the whole VARIANT, its reserved first word lying where vt is.
        v.referred.decVal.Lo64 = mantissa;
        v.referred.decVal.scale = scale;
        v.index = v.referred;
        // Set after the copy, which brought over the empty type of referred. Setting it earlier
        // would lose it.
        v.index.vt = VT_DECIMAL;
        if (byReference) {
            v.index.vt = VT_BYREF | VT_DECIMAL;
            v.index.pdecVal = &v.referred.decVal;
        }
    };
}

Fill Text(const OLECHAR* text, bool byReference) {
    return [=](IndexValue& v) {
        // Allocated when the Fill runs, so each IndexValue owns a BSTR of its own. A Fill may
        // therefore run only once on the same IndexValue, or the first BSTR is lost.
        v.text = SysAllocString(text);
        v.index.vt = VT_BSTR;
        v.index.bstrVal = v.text;
        if (byReference) {
            // Only the way of passing differs, not the text: by value "&H2" finds the name at
            // position 3, by reference it counts as the number 2.
            v.index.vt = VT_BYREF | VT_BSTR;
            v.index.pbstrVal = &v.text;
        }
    };
}

struct VariantIndexCase {
    const char* name;
    Fill fill;
    HRESULT result;
    LONG position; // when result is S_OK
};

// GoogleTest finds this by argument lookup and prints the name for a case instead of its raw
// bytes.
void PrintTo(const VariantIndexCase& c, std::ostream* out) {
    *out << c.name;
}

// Looks the item up by the case's index and again by its plain position, and compares the two
// pointers. Comparing names would not prove that it is the same object.
template <class Item, class Collection>
void ExpectFound(Collection* collection, const VariantIndexCase& c) {
    IndexValue value;
    c.fill(value);
    ComPtr<Item> found;
    ASSERT_EQ(collection->get_Item(value.index, found.Put()), c.result);
    if (c.result != S_OK) {
        // A failed lookup must leave the out-pointer null.
        EXPECT_FALSE(found);
        return;
    }
    ComPtr<Item> expected;
    ASSERT_EQ(collection->get_Item(PositionIndex(c.position), expected.Put()), S_OK);
    EXPECT_EQ(found.Get(), expected.Get()) << "expected position " << c.position;
}

class ItemIndexVariants : public ::testing::TestWithParam<VariantIndexCase> {};

TEST_P(ItemIndexVariants, FindTheSamePositionInBothCollections) {
    // The names serve as the keys of the params, so one list of expected positions fits both
    // collections.
    std::vector<std::pair<Wide, Wide>> keysAndValues;
    for (const Wide& name : Names()) {
        keysAndValues.emplace_back(name, OLESTR("value"));
    }
    {
        SCOPED_TRACE("sections");
        // The temporary collection lives until the end of this statement, long enough for the raw
        // pointer. An ASSERT that fails in ExpectFound leaves only that helper, so the params are
        // still tried.
        ExpectFound<ITrnKnobsetSection>(SectionsNamed(Names()).Get(), GetParam());
    }
    {
        SCOPED_TRACE("params");
        ExpectFound<ITrnKnobsetParam>(NewParams(keysAndValues).Get(), GetParam());
    }
}

// Halves go to the even neighbour: 0.5 gives 0, 1.5 and 2.5 both give 2, 3.5 gives 4. CY 5 is one
// past the last position and gives E_INVALIDARG, while CY -1 gives DISP_E_OVERFLOW. The 0 given as
// position in failing cases is not looked at.
INSTANTIATE_TEST_SUITE_P(
    Collections, ItemIndexVariants,
    ::testing::Values(VariantIndexCase{"CY 1.0000", Currency(10000), S_OK, 1},
                      VariantIndexCase{"CY 1.5 rounds to even", Currency(15000), S_OK, 2},
                      VariantIndexCase{"CY 2.5 rounds to even", Currency(25000), S_OK, 2},
                      VariantIndexCase{"CY 0.4999", Currency(4999), S_OK, 0},
                      VariantIndexCase{"CY 1 by reference", Currency(10000, true), S_OK, 1},
                      VariantIndexCase{"CY 5: the count", Currency(50000), E_INVALIDARG, 0},
                      VariantIndexCase{"CY -1", Currency(-10000), DISP_E_OVERFLOW, 0},
                      VariantIndexCase{"DATE 2.0", Date(2.0), S_OK, 2},
                      VariantIndexCase{"DATE 0.5 rounds to even", Date(0.5), S_OK, 0},
                      VariantIndexCase{"DATE 3.5 rounds to even", Date(3.5), S_OK, 4},
                      VariantIndexCase{"DECIMAL 2", Decimal(2, 0), S_OK, 2},
                      VariantIndexCase{"DECIMAL 0.5 rounds to even", Decimal(5, 1), S_OK, 0},
                      VariantIndexCase{"DECIMAL 1.50 rounds to even", Decimal(150, 2), S_OK, 2},
                      VariantIndexCase{"DECIMAL 1 by reference", Decimal(1, 0, true), S_OK, 1},
                      VariantIndexCase{"&H2 by reference is a position", Text(OLESTR("&H2"), true),
                                       S_OK, 2},
                      VariantIndexCase{"&O1 by reference", Text(OLESTR("&O1"), true), S_OK, 1},
                      VariantIndexCase{"&H2 is a name", Text(OLESTR("&H2"), false), S_OK, 3},
                      VariantIndexCase{"&HFFFFFFFF by reference", Text(OLESTR("&HFFFFFFFF"), true),
                                       E_INVALIDARG, 0}));

} // namespace
} // namespace knobset::model_test
