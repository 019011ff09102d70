// A position read in place (the kinds hosts pass most) must be the conversion's answer:
// each such kind at the edges of its range, and the values it leaves to the conversion.
#include "collection_access.h"

#include <gtest/gtest.h>

#include <limits>

namespace knobset::model_test {
namespace {

// Both limits are widened to LONGLONG so that one table can hold them all: the largest UINT,
// 4294967295, stays positive next to the smallest LONG, -2147483648.
template <class T>
constexpr LONGLONG kLargest = std::numeric_limits<T>::max();
template <class T>
constexpr LONGLONG kSmallest = std::numeric_limits<T>::min();

// One row gives a number, the kind it is passed as, and whether the shortcut may answer for it;
// the expected position is not listed, since the test asks the conversion for it.
struct PositionCase {
    const char* name;
    VARTYPE vt;
    LONGLONG value;
    // True when PlainPositionOf must answer by itself. False covers negative numbers and the other
    // kinds, where it must come back empty.
    bool readInPlace;
};

// GoogleTest finds this by argument-dependent lookup and shows the row's name in place of its raw
// bytes.
void PrintTo(const PositionCase& c, std::ostream* out) {
    *out << c.name;
}

// The case's value, made the case's kind by the conversion itself (empty holds none).
VARIANT IndexOf(const PositionCase& c) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_I8;
    value.llVal = c.value;
    VARIANT index;
    VariantInit(&index);
    if (c.vt != VT_EMPTY) {
        // Every row's value fits its kind, so a failure here means a wrong row and not a wrong
        // PositionOf.
        EXPECT_EQ(VariantChangeType(&index, &value, 0, c.vt), S_OK);
    }
    return index;
}

class PositionIndex : public ::testing::TestWithParam<PositionCase> {};

TEST_P(PositionIndex, IsWhatTheConversionGives) {
    const PositionCase& c = GetParam();
    VARIANT index = IndexOf(c);
    // This check keeps the shortcut from going unused: PositionOf could give right answers through
    // the conversion alone.
    EXPECT_EQ(knobset::model::PlainPositionOf(index).has_value(), c.readInPlace);

    VARIANT converted;
    VariantInit(&converted);
    // The same conversion supplies the expected result, number or error, so the two paths cannot
    // drift apart unnoticed.
    const HRESULT expected = VariantChangeType(&converted, &index, 0, VT_UINT);
    if (SUCCEEDED(expected)) {
        EXPECT_EQ(knobset::model::PositionOf(index), converted.uintVal);
        return;
    }
    try {
        // Where the conversion fails, PositionOf must throw its HRESULT; a plain return reaches
        // ADD_FAILURE instead.
        knobset::model::PositionOf(index);
        ADD_FAILURE() << "no failure; the conversion gives " << std::hex << expected;
    } catch (const _com_error& error) {
        EXPECT_EQ(error.Error(), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Collections, PositionIndex,
    ::testing::Values(PositionCase{"I4 0", VT_I4, 0, true}, PositionCase{"I4 1", VT_I4, 1, true},
                      PositionCase{"I4 largest", VT_I4, kLargest<LONG>, true},
                      PositionCase{"I4 -1", VT_I4, -1, false},
                      PositionCase{"I4 smallest", VT_I4, kSmallest<LONG>, false},
                      PositionCase{"I2 0", VT_I2, 0, true},
                      PositionCase{"I2 largest", VT_I2, kLargest<SHORT>, true},
                      PositionCase{"I2 -1", VT_I2, -1, false},
                      PositionCase{"I2 smallest", VT_I2, kSmallest<SHORT>, false},
                      PositionCase{"UINT 0", VT_UINT, 0, true},
                      PositionCase{"UINT largest", VT_UINT, kLargest<UINT>, true},
                      PositionCase{"R8 goes through the conversion", VT_R8, 3, false},
                      PositionCase{"EMPTY goes through the conversion", VT_EMPTY, 0, false}));

} // namespace
} // namespace knobset::model_test
