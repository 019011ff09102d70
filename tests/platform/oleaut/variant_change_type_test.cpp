/*
 * Drives VariantChangeType through tables of cases, each naming a source value, a target type and
 * the expected outcome. A row's In is turned by Source into a real VARIANT, direct or by
 * reference; run converts it into a fresh result, and expect_outcome compares the code, the tag
 * and then the value. run_all labels each row, so a failure can be traced to its index. In-place
 * conversion and interface counting need state that a row cannot hold, so those tests call the
 * function directly.
 */
#include "automation_fixtures.h"
#include "wine_differences.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace knobset::testing {
namespace {

// A source value of a conversion case, built fresh for each run (by-reference sources
// point into `Source` storage that outlives the conversion).
struct In {
    // Direct passes the value itself, ByReference passes VT_BYREF with the value's own type, and
    // InVariant passes VT_BYREF | VT_VARIANT pointing at a whole VARIANT.
    enum class Form { Direct, ByReference, InVariant };
    VARTYPE type;
    LONGLONG integer = 0; // a currency's scaled value, a DECIMAL's low 64 bits
    double real = 0;
    Text text;
    Form form = Form::Direct;
    ULONG decimalHigh = 0;
    BYTE decimalScale = 0;
    BYTE decimalSign = 0;
};

// Serves any type whose payload fits in 64 bits; the tag later decides which union member store
// writes.
In integer(VARTYPE type, LONGLONG value) {
    return {type, value, 0, Text()};
}
In i4(LONG value) {
    return integer(VT_I4, value);
}
In r8(double value) {
    return {VT_R8, 0, value, Text()};
}
In r4(float value) {
    return {VT_R4, 0, value, Text()};
}
In text(const OLECHAR* value) {
    return {VT_BSTR, 0, 0, value, In::Form::Direct};
}
// Currency in ten-thousandths: currency(15000) is 1.5000.
In currency(LONGLONG tenThousandths) {
    return integer(VT_CY, tenThousandths);
}
In date(double days) {
    return {VT_DATE, 0, days, Text()};
}
constexpr BYTE kDecimalNegative = 0x80;
// mantissa / 10^scale, the mantissa's high 32 bits in `high`.
In decimal(ULONGLONG low, BYTE scale = 0, BYTE sign = 0, ULONG high = 0) {
    // The cast keeps the bits and store casts them back, so a low part of 0xFFFFFFFFFFFFFFFF
    // travels as -1 without loss.
    In in = integer(VT_DECIMAL, static_cast<LONGLONG>(low));
    in.decimalHigh = high;
    in.decimalScale = scale;
    in.decimalSign = sign;
    return in;
}
In boolean(bool value) {
    // VARIANT_TRUE is -1, not 1, which is why a true source becomes -1 as VT_I4 and 255 as VT_UI1.
    return integer(VT_BOOL, value ? VARIANT_TRUE : VARIANT_FALSE);
}
In of_type(VARTYPE type) {
    // Gives a tag with a zero payload, for VT_EMPTY, VT_NULL and tags that name no type.
    return {type, 0, 0, Text()};
}
In by_reference(In in) {
    // Only marks the case. The pointer is made later in Source, because an address inside this In
    // would not survive the copies into a case table.
    in.form = In::Form::ByReference;
    return in;
}
In in_variant(In in) {
    in.form = In::Form::InVariant;
    return in;
}

// Fills v without releasing what it held, as VariantInit only resets the tag. Call it on a VARIANT
// that owns nothing.
void store(VARIANT& v, const In& in) {
    VariantInit(&v);
    v.vt = in.type;
    // Clears the eight payload bytes first, so that a narrow member written below leaves no
    // undefined bytes beside it.
    v.llVal = 0;
    switch (in.type) {
    case VT_BSTR:
        // Allocates by length, so text with embedded nuls would survive. The new string belongs to
        // v.
        v.bstrVal = SysAllocStringLen(in.text.data(), static_cast<UINT>(in.text.size()));
        break;
    case VT_R8:
    case VT_DATE:
        v.dblVal = in.real;
        break;
    case VT_DECIMAL:
        // The DECIMAL overlaps the tag: fill it, then tag it.
        v.decVal.Lo64 = static_cast<ULONGLONG>(in.integer);
        v.decVal.Hi32 = in.decimalHigh;
        v.decVal.scale = in.decimalScale;
        v.decVal.sign = in.decimalSign;
        v.vt = VT_DECIMAL;
        break;
    case VT_R4:
        v.fltVal = static_cast<FLOAT>(in.real);
        break;
    case VT_I1:
        v.cVal = static_cast<CHAR>(in.integer);
        break;
    case VT_UI1:
        v.bVal = static_cast<BYTE>(in.integer);
        break;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        // The three 16-bit types share these two bytes, so writing through the signed member keeps
        // the bit pattern for VT_UI2 as well.
        v.iVal = static_cast<SHORT>(in.integer);
        break;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_ERROR:
        // All 32-bit types share this storage. A VT_UI4 of 4294967295 is written as -1 and reads
        // back as 4294967295 through ulVal.
        v.lVal = static_cast<LONG>(in.integer);
        break;
    // Takes the 64-bit types and VT_CY, whose scaled integer fills the same eight bytes. Tags
    // without a payload also land here and just store zero.
    default:
        v.llVal = in.integer;
        break;
    }
}

// Holds the value of one case in value_ and the VARIANT handed to the conversion in outer_. outer_
// either shares value_'s content or points at it, so only value_ may be cleared; clearing outer_
// too would free a direct string twice.
class Source {
public:
    explicit Source(const In& in) {
        store(*value_.Address(), in);
        if (in.form == In::Form::Direct) {
            // Assigning a VARIANT copies the struct alone, so no second string is allocated here.
            outer_ = value_.Get();
            return;
        }
        VariantInit(&outer_);
        if (in.form == In::Form::InVariant) {
            outer_.vt = VT_BYREF | VT_VARIANT;
            outer_.pvarVal = value_.Address();
        } else if (in.type == VT_DECIMAL) {
            // Inside a VARIANT the tag occupies the DECIMAL's wReserved field. A reference has to
            // point at a plain DECIMAL, so the value is copied out and that field zeroed.
            decimal_ = value_->decVal;
            decimal_.wReserved = 0;
            outer_.vt = VT_BYREF | VT_DECIMAL;
            outer_.pdecVal = &decimal_;
        } else {
            outer_.vt = VT_BYREF | in.type;
            // The union's members start at one address, so the address of llVal serves for each
            // remaining type. For VT_BSTR it is the address of the string pointer, as VT_BYREF |
            // VT_BSTR requires.
            outer_.byref = &value_->llVal;
        }
    }
    // outer_ may point into this very object, and a copy would keep pointing into the one it was
    // copied from.
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    // The pointer is good only while this Source lives.
    VARIANT* get() { return &outer_; }

private:
    Variant value_;
    VARIANT outer_;
    DECIMAL decimal_ = {};
};

// The expected outcome: a result code and, on success, the value read at the target type.
struct Out {
    HRESULT result;
    // Unsigned 64-bit results are written as their signed bit pattern: 18446744073709551615 is
    // expected as -1.
    LONGLONG integer = 0;
    double real = 0;
    Text text;
};

Out failure(HRESULT result) {
    return {result, 0, 0, Text()};
}
Out integer_result(LONGLONG value) {
    return {S_OK, value, 0, Text()};
}
Out real_result(double value) {
    return {S_OK, 0, value, Text()};
}
Out text_result(const OLECHAR* value) {
    return {S_OK, 0, 0, value};
}
Out boolean_result(bool value) {
    // Expects the exact VARIANT_TRUE, so a conversion that stored 1 or the source number would
    // fail.
    return {S_OK, value ? VARIANT_TRUE : VARIANT_FALSE, 0, Text()};
}

// The value of an integer-like result, sign-extended from its width.
LONGLONG integer_of(const VARIANT& v) {
    switch (v.vt) {
    case VT_I1:
        return v.cVal;
    case VT_UI1:
        return v.bVal;
    case VT_I2:
    case VT_BOOL:
        return v.iVal;
    case VT_UI2:
        // Unsigned types are widened with zeros instead: the bits 0xFFFF give 65535 here but -1 as
        // VT_I2.
        return v.uiVal;
    case VT_I4:
    case VT_INT:
    case VT_ERROR:
        return v.lVal;
    case VT_UI4:
    case VT_UINT:
        return v.ulVal;
    // Reads the 64-bit types, where VT_UI8 comes back as the signed number with the same bits.
    default:
        return v.llVal;
    }
}

// Checks in order of dependence: the payload means something only after success, and only under
// the expected tag. A failed ASSERT leaves this function alone, so run_all still goes on to the
// next row.
void expect_outcome(const VARIANT& result, HRESULT hr, VARTYPE type, const Out& expected) {
    ASSERT_EQ(hr, expected.result);
    if (FAILED(hr)) {
        return;
    }
    ASSERT_EQ(result.vt, type);
    switch (type) {
    case VT_EMPTY:
    case VT_NULL:
        // These types have no payload to compare, so the number given in such a row's Out is
        // ignored.
        break;
    case VT_BSTR:
        EXPECT_EQ(text_of(result.bstrVal), expected.text);
        break;
    case VT_R8:
        EXPECT_EQ(result.dblVal, expected.real);
        break;
    case VT_R4:
        // The expected double is narrowed first, so that both sides carry float precision and
        // exact equality makes sense.
        EXPECT_EQ(result.fltVal, static_cast<FLOAT>(expected.real));
        break;
    default:
        EXPECT_EQ(integer_of(result), expected.integer);
        break;
    }
}

struct Case {
    In in;
    VARTYPE type;
    Out out;
    // Comes last with a default of 0, so a row states flags only when it needs them.
    USHORT flags = 0;
};

// Builds a new source and an empty result for each case, so nothing carries over between rows. The
// source stays alive through the comparison, which keeps by-reference targets valid during the
// call.
void run(const Case& c) {
    Source source(c.in);
    Variant result;
    const HRESULT hr = VariantChangeType(result.Address(), source.get(), c.flags, c.type);
    expect_outcome(*result.Address(), hr, c.type, c.out);
}

// The index, counted from 0, tells apart rows that convert between the same two types.
std::string describe(const Case& c, std::size_t index) {
    return "case " + std::to_string(index) + ": vt " + std::to_string(c.in.type) + " -> " +
           std::to_string(c.type);
}

void run_all(const std::vector<Case>& cases) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The trace is bound to the loop body, so each label covers one row only.
        SCOPED_TRACE(describe(cases[i], i));
        run(cases[i]);
    }
}

constexpr LONGLONG kUint32Max = 4294967295LL;

TEST(VariantChangeTypeTest, ToUnsignedPositions) {
    // Rounding comes before the range check, with ties going to the even number. So -0.5 becomes 0
    // and is accepted, while -0.6 becomes -1 and overflows; 4294967295.5 becomes 4294967296, one
    // past the top. Text follows the same rule: "2.5" gives 2 and "3.5" gives 4.
    const In sources[] = {
        i4(0),
        i4(7),
        integer(VT_I2, 2),
        r8(2.0),
        r8(2.5),
        r8(3.5),
        r8(-0.4),
        r8(-0.5),
        r8(-0.6),
        r8(4294967295.0),
        r8(4294967295.5),
        r8(4294967296.0),
        integer(VT_I8, 4294967296LL),
        integer(VT_UI8, kUint32Max),
        r4(2.5f),
        of_type(VT_EMPTY),
        of_type(VT_NULL),
        text(OLESTR("2")),
        text(OLESTR("  2 ")),
        text(OLESTR("2.5")),
        text(OLESTR("3.5")),
        text(OLESTR("abc")),
        text(OLESTR("")),
        text(OLESTR("-1")),
        text(OLESTR("4294967296")),
        text(OLESTR("4294967295")),
        by_reference(text(OLESTR("2"))),
        by_reference(i4(5)),
        in_variant(i4(3)),
        in_variant(text(OLESTR(" 4 "))),
        integer(VT_ERROR, 0),
        boolean(false),
    };
    // Paired with sources by index, so a new row has to go at the same place in both arrays.
    const Out expected[] = {
        integer_result(0),
        integer_result(7),
        integer_result(2),
        integer_result(2),
        integer_result(2),
        integer_result(4),
        integer_result(0),
        integer_result(0),
        failure(DISP_E_OVERFLOW),
        integer_result(kUint32Max),
        failure(DISP_E_OVERFLOW),
        failure(DISP_E_OVERFLOW),
        failure(DISP_E_OVERFLOW),
        integer_result(kUint32Max),
        integer_result(2),
        integer_result(0),
        failure(DISP_E_TYPEMISMATCH),
        integer_result(2),
        integer_result(2),
        integer_result(2),
        integer_result(4),
        failure(DISP_E_TYPEMISMATCH),
        failure(DISP_E_TYPEMISMATCH),
        failure(DISP_E_OVERFLOW),
        failure(DISP_E_OVERFLOW),
        integer_result(kUint32Max),
        integer_result(2),
        integer_result(5),
        integer_result(3),
        integer_result(4),
        failure(DISP_E_TYPEMISMATCH),
        integer_result(0),
    };
    // Catches a row missing from one array, but not two rows in a different order.
    static_assert(std::size(sources) == std::size(expected));
    // Both tags mean an unsigned 32-bit number here, so the whole table has to hold for each of
    // them.
    for (const VARTYPE type : {VT_UINT, VT_UI4}) {
        std::vector<Case> cases;
        for (std::size_t i = 0; i < std::size(sources); ++i) {
            cases.push_back({sources[i], type, expected[i]});
        }
        run_all(cases);
    }
}

TEST(VariantChangeTypeTest, SignChangeWithinOneWidthOverflows) {
    struct SignCase {
        In in;
        VARTYPE type;
        // The same bits read with the other sign: -1 as VT_I4 is 0xFFFFFFFF, which is 4294967295
        // as VT_UI4. For VT_UI8 the pattern is again written as -1.
        LONGLONG bitsKeptUnderWine;
    };
    const SignCase cases[] = {
        {i4(-1), VT_UINT, kUint32Max},
        {i4(-1), VT_UI4, kUint32Max},
        {integer(VT_UI4, kUint32Max), VT_I4, -1},
        {integer(VT_UINT, kUint32Max), VT_INT, -1},
        {integer(VT_UI8, -1), VT_I8, -1},
        {integer(VT_I8, -1), VT_UI8, -1},
    };
    // Asked at run time and applied to the whole table: either each row succeeds with its bits
    // kept, or each one overflows.
    const bool wineKeepsBits =
        wine_differs(WineDifference::VariantSignChangeWithinOneWidthSucceeds);
    std::vector<Case> runs;
    for (const SignCase& c : cases) {
        runs.push_back(
            {c.in, c.type,
             wineKeepsBits ? integer_result(c.bitsKeptUnderWine) : failure(DISP_E_OVERFLOW)});
    }
    run_all(runs);
}

TEST(VariantChangeTypeTest, BetweenIntegerWidths) {
    const LONGLONG int64Min = std::numeric_limits<LONGLONG>::min();
    // Pairs the last value that fits with the first that does not: 255 and 256 for VT_UI1, -128
    // and 128 for VT_I1. Widening 4294967295 to VT_I8 must keep it positive rather than extend its
    // top bit.
    run_all({
        {i4(-1), VT_I2, integer_result(-1)},
        {i4(40000), VT_I2, failure(DISP_E_OVERFLOW)},
        {i4(-128), VT_I1, integer_result(-128)},
        {i4(128), VT_I1, failure(DISP_E_OVERFLOW)},
        {i4(255), VT_UI1, integer_result(255)},
        {i4(256), VT_UI1, failure(DISP_E_OVERFLOW)},
        {i4(-1), VT_UI2, failure(DISP_E_OVERFLOW)},
        {integer(VT_UI4, kUint32Max), VT_I8, integer_result(kUint32Max)},
        {integer(VT_I8, int64Min), VT_I4, failure(DISP_E_OVERFLOW)},
        {integer(VT_INT, -5), VT_I4, integer_result(-5)},
        {integer(VT_UINT, 6), VT_INT, integer_result(6)},
    });
}

TEST(VariantChangeTypeTest, FloatingToIntegersRoundsHalfToEven) {
    // The limits show that the range is tested after rounding. 2147483647.4 rounds down to the
    // largest VT_I4 and fits, 2147483647.5 goes to the even 2147483648 and overflows, and
    // -2147483648.5 goes to the even -2147483648, which still fits. A double too large for VT_R4
    // is an overflow and not an infinity.
    run_all({
        {r8(2.5), VT_I4, integer_result(2)},
        {r8(-2.5), VT_I4, integer_result(-2)},
        {r8(-3.5), VT_I4, integer_result(-4)},
        {r8(0.5), VT_I2, integer_result(0)},
        {r8(1.5), VT_UI1, integer_result(2)},
        {r8(2147483647.4), VT_I4, integer_result(2147483647)},
        {r8(2147483647.5), VT_I4, failure(DISP_E_OVERFLOW)},
        {r8(-2147483648.5), VT_I4, integer_result(-2147483647LL - 1)},
        {r8(1e300), VT_I8, failure(DISP_E_OVERFLOW)},
        {r8(1e300), VT_R4, failure(DISP_E_OVERFLOW)},
        {r4(-1.5f), VT_I4, integer_result(-2)},
    });
}

TEST(VariantChangeTypeTest, TextToNumbers) {
    // White space around a number is skipped, but not inside it, so "5 5" is refused. Commas after
    // the first digit are dropped wherever they stand: "1,0,0" is 100, while ",5" is a type
    // mismatch. A magnitude too large for the type overflows, whereas one too small, as in
    // "1e-400", quietly becomes 0.
    run_all({
        {text(OLESTR("1e3")), VT_I4, integer_result(1000)},
        {text(OLESTR("9223372036854775807")), VT_I8, integer_result(INT64_MAX)},
        {text(OLESTR("-9223372036854775808")), VT_I8, integer_result(INT64_MIN)},
        {text(OLESTR("18446744073709551615")), VT_UI8, integer_result(-1)},
        {text(OLESTR("18446744073709551616")), VT_UI8, failure(DISP_E_OVERFLOW)},
        {text(OLESTR(" +5")), VT_I4, integer_result(5)},
        {text(OLESTR("1,000")), VT_I4, integer_result(1000)},
        {text(OLESTR("-7 ")), VT_I2, integer_result(-7)},
        {text(OLESTR("5 5")), VT_I4, failure(DISP_E_TYPEMISMATCH)},
        {text(OLESTR("1.5.")), VT_I4, failure(DISP_E_TYPEMISMATCH)},
        {text(OLESTR("-")), VT_I4, failure(DISP_E_TYPEMISMATCH)},
        {text(OLESTR("  ")), VT_I4, failure(DISP_E_TYPEMISMATCH)},
        {text(OLESTR("2.5")), VT_R8, real_result(2.5)},
        {text(OLESTR("  -1.5e2 ")), VT_R8, real_result(-150)},
        {text(OLESTR(".25")), VT_R4, real_result(0.25)},
        {text(OLESTR("5.")), VT_I4, integer_result(5)},
        {text(OLESTR(",5")), VT_I4, failure(DISP_E_TYPEMISMATCH)},
        {text(OLESTR("1,0,0")), VT_I4, integer_result(100)},
        {text(OLESTR("\t7\n")), VT_I4, integer_result(7)},
        {text(OLESTR("1e400")), VT_R8, failure(DISP_E_OVERFLOW)},
        {text(OLESTR("1e-400")), VT_R8, real_result(0)},
        {i4(3), VT_R8, real_result(3)},
        {of_type(VT_EMPTY), VT_R8, real_result(0)},
        {of_type(VT_NULL), VT_R8, failure(DISP_E_TYPEMISMATCH)},
    });
}

// Currency, dates and DECIMALs become integers rounded half to even, as floating values
// do; a result outside the type's range overflows.
TEST(VariantChangeTypeTest, CurrencyDatesAndDecimalsToIntegers) {
    // As currency this is 922337203685477.5807, which rounds up to 922337203685478, so the
    // rounding must not overflow at the very end of the range.
    const LONGLONG int64Max = std::numeric_limits<LONGLONG>::max();
    // Currency counts ten-thousandths: 25000 is 2.5 and goes to the even 2, but 25001 is past the
    // tie and gives 3. 2554999 is 255.4999 and fits VT_UI1, while 2555000 rounds to 256 and
    // overflows. A DECIMAL of 250001 with scale 5 is 2.50001, hence 3. A set high part means at
    // least 2^64, too large even for VT_UI8. The last two rows are malformed, with a scale above
    // 28 and a sign byte other than 0 or 0x80, so they fail with E_INVALIDARG rather than
    // overflow.
    run_all({
        {currency(10000), VT_I4, integer_result(1)},
        {currency(15000), VT_I4, integer_result(2)},
        {currency(25000), VT_I4, integer_result(2)},
        {currency(35000), VT_I2, integer_result(4)},
        {currency(-25000), VT_I4, integer_result(-2)},
        {currency(-35000), VT_I8, integer_result(-4)},
        {currency(25001), VT_I4, integer_result(3)},
        {currency(24999), VT_I1, integer_result(2)},
        {currency(-4000), VT_I4, integer_result(0)},
        {currency(2554999), VT_UI1, integer_result(255)},
        {currency(2555000), VT_UI1, failure(DISP_E_OVERFLOW)},
        {currency(-10000), VT_UI2, failure(DISP_E_OVERFLOW)},
        {currency(21474836475000), VT_I4, failure(DISP_E_OVERFLOW)},
        {currency(21474836465000), VT_I4, integer_result(2147483646)},
        {currency(int64Max), VT_I8, integer_result(922337203685478)},
        {currency(std::numeric_limits<LONGLONG>::min()), VT_I8, integer_result(-922337203685478)},
        {date(2.0), VT_I4, integer_result(2)},
        {date(2.5), VT_I4, integer_result(2)},
        {date(3.5), VT_UI1, integer_result(4)},
        {date(-1.5), VT_I4, integer_result(-2)},
        {date(0.25), VT_I4, integer_result(0)},
        {date(2958465.99), VT_I2, failure(DISP_E_OVERFLOW)},
        {decimal(2), VT_I4, integer_result(2)},
        {decimal(25, 1), VT_I4, integer_result(2)},
        {decimal(35, 1), VT_I4, integer_result(4)},
        {decimal(25, 1, kDecimalNegative), VT_I4, integer_result(-2)},
        {decimal(250001, 5), VT_I4, integer_result(3)},
        {decimal(7, 28), VT_I4, integer_result(0)},
        {decimal(128), VT_I1, failure(DISP_E_OVERFLOW)},
        {decimal(128, 0, kDecimalNegative), VT_I1, integer_result(-128)},
        {decimal(1, 0, kDecimalNegative), VT_UI4, failure(DISP_E_OVERFLOW)},
        {decimal(0xFFFFFFFFFFFFFFFFULL), VT_UI8, integer_result(-1)},
        {decimal(0x8000000000000000ULL), VT_I8, failure(DISP_E_OVERFLOW)},
        {decimal(0, 0, 0, 1), VT_UI8, failure(DISP_E_OVERFLOW)},
        {decimal(2, 29), VT_I4, failure(E_INVALIDARG)},
        {decimal(2, 0, 1), VT_I4, failure(E_INVALIDARG)},
    });
}

// get_Item's path: an index becomes a VT_UINT position, by reference too.
TEST(VariantChangeTypeTest, CurrencyDatesAndDecimalsToPositions) {
    // The negative rows mark the edge of position 0: -5000 is -0.5 and rounds to 0, while -5001 is
    // -0.5001, rounds to -1 and overflows. The by-reference DECIMAL takes the path through
    // Source's separate decimal_.
    run_all({
        {currency(10000), VT_UINT, integer_result(1)},
        {by_reference(currency(20000)), VT_UINT, integer_result(2)},
        {in_variant(currency(30000)), VT_UINT, integer_result(3)},
        {date(2.0), VT_UINT, integer_result(2)},
        {by_reference(date(1.0)), VT_UINT, integer_result(1)},
        {decimal(2), VT_UINT, integer_result(2)},
        {by_reference(decimal(15, 1)), VT_UINT, integer_result(2)},
        {in_variant(decimal(1)), VT_UINT, integer_result(1)},
        {currency(-5000), VT_UINT, integer_result(0)},
        {currency(-5001), VT_UINT, failure(DISP_E_OVERFLOW)},
    });
}

TEST(VariantChangeTypeTest, CurrencyDatesAndDecimalsToOtherTypes) {
    // A boolean is true for any nonzero value with no rounding first, so 0.0001 in currency and a
    // date of 0.5 are both true. Text drops trailing zeros, turning 2500 with scale 3 into "2.5",
    // and never switches to an exponent, even at 28 decimal places. The long negative number has
    // all 96 mantissa bits set, which is 2^96 - 1.
    run_all({
        {currency(15000), VT_R8, real_result(1.5)},
        {currency(-1), VT_R8, real_result(-0.0001)},
        {date(2.25), VT_R8, real_result(2.25)},
        {decimal(25, 1, kDecimalNegative), VT_R8, real_result(-2.5)},
        {decimal(0, 0, 0, 1), VT_R8, real_result(18446744073709551616.0)},
        {currency(1), VT_BOOL, boolean_result(true)},
        {currency(0), VT_BOOL, boolean_result(false)},
        {date(0.5), VT_BOOL, boolean_result(true)},
        {decimal(0, 3), VT_BOOL, boolean_result(false)},
        {currency(10000), VT_BSTR, text_result(OLESTR("1"))},
        {currency(-15000), VT_BSTR, text_result(OLESTR("-1.5"))},
        {currency(5), VT_BSTR, text_result(OLESTR("0.0005"))},
        {decimal(2), VT_BSTR, text_result(OLESTR("2"))},
        {decimal(2500, 3), VT_BSTR, text_result(OLESTR("2.5"))},
        {decimal(0xFFFFFFFFFFFFFFFFULL, 0, kDecimalNegative, 0xFFFFFFFF), VT_BSTR,
         text_result(OLESTR("-79228162514264337593543950335"))},
        {decimal(1, 28), VT_BSTR, text_result(OLESTR("0.0000000000000000000000000001"))},
    });
}

// "&H" and "&O" introduce hexadecimal and octal digits: a bit pattern that a signed type
// reads as two's complement when it fits in its width, and a floating or boolean type as
// a 32-bit signed value.
TEST(VariantChangeTypeTest, HexadecimalAndOctalText) {
    // Also the expected value for VT_UI8, since results are compared as signed 64-bit patterns.
    const LONGLONG int64Min = std::numeric_limits<LONGLONG>::min();
    // The target's width decides the sign: "&HFF" is -1 as VT_I1 but 255 as VT_I2, and
    // "&HFFFFFFFF" is -1 as VT_I4 but 4294967295 as VT_I8. Leading zeros do not count towards the
    // width, so "&H00000000FF" still fits VT_I1. VT_R8 reads 32 bits with a sign, making
    // "&H80000000" negative and "&H100000000" an overflow. Unlike decimal text, these digits allow
    // no comma, fraction or inner sign.
    run_all({
        {text(OLESTR("&H2")), VT_I4, integer_result(2)},
        {text(OLESTR("&h1f")), VT_I4, integer_result(31)},
        {text(OLESTR("&O17")), VT_I4, integer_result(15)},
        {text(OLESTR("&o7")), VT_UI1, integer_result(7)},
        {text(OLESTR(" &H10 ")), VT_I4, integer_result(16)},
        {text(OLESTR("\t&H00000000FF")), VT_I1, integer_result(-1)},
        {text(OLESTR("&H80")), VT_I1, integer_result(-128)},
        {text(OLESTR("&HFF")), VT_I2, integer_result(255)},
        {text(OLESTR("&HFF")), VT_UI1, integer_result(255)},
        {text(OLESTR("&H100")), VT_UI1, failure(DISP_E_OVERFLOW)},
        {text(OLESTR("&HFFFF")), VT_I1, failure(DISP_E_OVERFLOW)},
        {text(OLESTR("&HFFFF")), VT_I2, integer_result(-1)},
        {text(OLESTR("&H1FFFF")), VT_I2, failure(DISP_E_OVERFLOW)},
        {text(OLESTR("&HFFFF")), VT_I4, integer_result(65535)},
        {text(OLESTR("&HFFFF")), VT_UI2, integer_result(65535)},
        {text(OLESTR("&H80000000")), VT_I4, integer_result(-2147483647LL - 1)},
        {text(OLESTR("&HFFFFFFFF")), VT_I4, integer_result(-1)},
        {text(OLESTR("&HFFFFFFFF")), VT_UINT, integer_result(kUint32Max)},
        {text(OLESTR("&HFFFFFFFF")), VT_I8, integer_result(kUint32Max)},
        {text(OLESTR("&HFFFFFFFFFFFF")), VT_I4, failure(DISP_E_OVERFLOW)},
        {text(OLESTR("&H7FFFFFFFFFFFFFFF")), VT_I8, integer_result(INT64_MAX)},
        {text(OLESTR("&H8000000000000000")), VT_I8, integer_result(int64Min)},
        {text(OLESTR("&H8000000000000000")), VT_UI8, integer_result(int64Min)},
        {text(OLESTR("&O37777777777")), VT_I4, integer_result(-1)},
        {text(OLESTR("&O177777")), VT_I2, integer_result(-1)},
        {text(OLESTR("&HFFFF")), VT_R8, real_result(65535)},
        {text(OLESTR("&H80000000")), VT_R8, real_result(-2147483648.0)},
        {text(OLESTR("&H100000000")), VT_R8, failure(DISP_E_OVERFLOW)},
        {text(OLESTR("&HFFFF")), VT_R4, real_result(65535)},
        {text(OLESTR("&H0")), VT_BOOL, boolean_result(false)},
        {text(OLESTR("&HFF")), VT_BOOL, boolean_result(true)},
        {text(OLESTR("&H100000000")), VT_BOOL, failure(DISP_E_OVERFLOW)},
        // A sign before the prefix is read and has no effect, as under Wine.
        {text(OLESTR("-&H2")), VT_I4, integer_result(2)},
        {text(OLESTR("+&H2")), VT_I4, integer_result(2)},
        {text(OLESTR("--&H2")), VT_I4, failure(DISP_E_TYPEMISMATCH)},
        {text(OLESTR("&H-2")), VT_I4, failure(DISP_E_TYPEMISMATCH)},
        {text(OLESTR("&H")), VT_I4, failure(DISP_E_TYPEMISMATCH)},
        {text(OLESTR("&HG")), VT_I4, failure(DISP_E_TYPEMISMATCH)},
        {text(OLESTR("&O8")), VT_I4, failure(DISP_E_TYPEMISMATCH)},
        {text(OLESTR("&H2.5")), VT_I4, failure(DISP_E_TYPEMISMATCH)},
        {text(OLESTR("&H1,0")), VT_I4, failure(DISP_E_TYPEMISMATCH)},
        {text(OLESTR("&X2")), VT_I4, failure(DISP_E_TYPEMISMATCH)},
        {text(OLESTR("&2")), VT_I4, failure(DISP_E_TYPEMISMATCH)},
        {by_reference(text(OLESTR("&H2"))), VT_UINT, integer_result(2)},
        {in_variant(text(OLESTR("&O3"))), VT_UINT, integer_result(3)},
    });
}

TEST(VariantChangeTypeTest, ToAndFromBooleans) {
    // The words are matched in any case but without trimming, so " true" is refused although " +5"
    // is accepted as a number. Text such as "1" goes by its numeric value. True is -1 and keeps
    // its bits in unsigned types, giving 4294967295 as VT_UI4 where a VT_I4 of -1 may overflow.
    // Only VARIANT_ALPHABOOL produces words; without it true becomes "-1".
    run_all({
        {i4(0), VT_BOOL, boolean_result(false)},
        {i4(2), VT_BOOL, boolean_result(true)},
        {r8(0.0), VT_BOOL, boolean_result(false)},
        {r8(-0.25), VT_BOOL, boolean_result(true)},
        {of_type(VT_EMPTY), VT_BOOL, boolean_result(false)},
        {text(OLESTR("True")), VT_BOOL, boolean_result(true)},
        {text(OLESTR("false")), VT_BOOL, boolean_result(false)},
        {text(OLESTR("TRUE")), VT_BOOL, boolean_result(true)},
        {text(OLESTR("1")), VT_BOOL, boolean_result(true)},
        {text(OLESTR("0")), VT_BOOL, boolean_result(false)},
        {text(OLESTR("yes")), VT_BOOL, failure(DISP_E_TYPEMISMATCH)},
        {text(OLESTR(" true")), VT_BOOL, failure(DISP_E_TYPEMISMATCH)},
        {boolean(true), VT_I4, integer_result(-1)},
        {boolean(false), VT_R8, real_result(0)},
        {boolean(true), VT_UI4, integer_result(kUint32Max)},
        {boolean(true), VT_UI1, integer_result(255)},
        {boolean(true), VT_BSTR, text_result(OLESTR("True")), VARIANT_ALPHABOOL},
        {boolean(false), VT_BSTR, text_result(OLESTR("False")), VARIANT_ALPHABOOL},
        {boolean(true), VT_BSTR, text_result(OLESTR("-1"))},
        {boolean(false), VT_BSTR, text_result(OLESTR("0"))},
    });
}

TEST(VariantChangeTypeTest, NumbersToText) {
    // A double is written with at most 15 significant digits and a float with 7, which is why 0.1
    // + 0.2 reads "0.3". Plain notation runs from 1e-4 up to 1e14; 1e-5 and 1e15 already take an
    // exponent of at least two digits. Negative zero loses its sign.
    run_all({
        {i4(-42), VT_BSTR, text_result(OLESTR("-42"))},
        {integer(VT_UI8, -1), VT_BSTR, text_result(OLESTR("18446744073709551615"))},
        {integer(VT_I8, INT64_MIN), VT_BSTR, text_result(OLESTR("-9223372036854775808"))},
        {r8(2.5), VT_BSTR, text_result(OLESTR("2.5"))},
        {r8(0.1), VT_BSTR, text_result(OLESTR("0.1"))},
        {r8(-0.0), VT_BSTR, text_result(OLESTR("0"))},
        {r8(0.1 + 0.2), VT_BSTR, text_result(OLESTR("0.3"))},
        {r8(1.0 / 3), VT_BSTR, text_result(OLESTR("0.333333333333333"))},
        {r8(123456789012.5), VT_BSTR, text_result(OLESTR("123456789012.5"))},
        {r8(1e20), VT_BSTR, text_result(OLESTR("1E+20"))},
        {r8(-2.5e-7), VT_BSTR, text_result(OLESTR("-2.5E-07"))},
        {r8(1e-5), VT_BSTR, text_result(OLESTR("1E-05"))},
        {r8(1e-4), VT_BSTR, text_result(OLESTR("0.0001"))},
        {r8(1e14), VT_BSTR, text_result(OLESTR("100000000000000"))},
        {r8(1e15), VT_BSTR, text_result(OLESTR("1E+15"))},
        {r8(123456789012345678.0), VT_BSTR, text_result(OLESTR("1.23456789012346E+17"))},
        {r4(0.1f), VT_BSTR, text_result(OLESTR("0.1"))},
        {r4(1.0f / 3), VT_BSTR, text_result(OLESTR("0.3333333"))},
        {of_type(VT_EMPTY), VT_BSTR, text_result(OLESTR(""))},
        {of_type(VT_NULL), VT_BSTR, failure(DISP_E_TYPEMISMATCH)},
        {text(OLESTR("as is")), VT_BSTR, text_result(OLESTR("as is"))},
        {by_reference(text(OLESTR("deref"))), VT_BSTR, text_result(OLESTR("deref"))},
    });
}

TEST(VariantChangeTypeTest, EmptyNullAndErrorValues) {
    // For VT_EMPTY and VT_NULL targets the 0 is a filler, as only the tag is checked. The two are
    // not symmetric: an empty value may become null, but a null one may not become empty. VT_ERROR
    // converts to itself and is refused in the other rows, in both directions.
    run_all({
        {i4(5), VT_EMPTY, integer_result(0)},
        {of_type(VT_NULL), VT_NULL, integer_result(0)},
        {of_type(VT_EMPTY), VT_NULL, integer_result(0)},
        {i4(5), VT_NULL, integer_result(0)},
        {text(OLESTR("x")), VT_EMPTY, integer_result(0)},
        {of_type(VT_NULL), VT_EMPTY, failure(DISP_E_TYPEMISMATCH)},
        {of_type(VT_EMPTY), VT_ERROR, failure(DISP_E_TYPEMISMATCH)},
        {integer(VT_ERROR, 5), VT_I4, failure(DISP_E_TYPEMISMATCH)},
        {i4(5), VT_ERROR, failure(DISP_E_TYPEMISMATCH)},
        {integer(VT_ERROR, DISP_E_PARAMNOTFOUND), VT_ERROR, integer_result(DISP_E_PARAMNOTFOUND)},
        {integer(VT_ERROR, 1), VT_BSTR, failure(DISP_E_TYPEMISMATCH)},
        {of_type(VT_NULL), VT_I4, failure(DISP_E_TYPEMISMATCH)},
    });
}

TEST(VariantChangeTypeTest, ConvertsInPlace) {
    Variant value;
    value->vt = VT_BSTR;
    value->bstrVal = SysAllocString(OLESTR(" 12 "));
    // Source and destination are the same VARIANT, so the string has to be read before it is freed
    // and replaced by the number.
    ASSERT_EQ(VariantChangeType(value.Address(), value.Address(), 0, VT_UINT), S_OK);
    EXPECT_EQ(value->vt, VT_UINT);
    EXPECT_EQ(value->uintVal, 12u);

    ASSERT_EQ(VariantChangeType(value.Address(), value.Address(), 0, VT_BSTR), S_OK);
    EXPECT_EQ(value->vt, VT_BSTR);
    EXPECT_EQ(text_of(value->bstrVal), Text(OLESTR("12")));

    // A failed conversion leaves the value as it was.
    ASSERT_EQ(VariantChangeType(value.Address(), value.Address(), 0, VT_DISPATCH),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(value->vt, VT_BSTR);
    EXPECT_EQ(text_of(value->bstrVal), Text(OLESTR("12")));

    // Owns the string for the rest of the test; value will only point at it.
    Bstr referenced(SysAllocString(OLESTR("3")));
    // Frees the "12" string before the tag is overwritten. Once value is tagged VT_BYREF, nothing
    // would release it.
    ASSERT_EQ(VariantClear(value.Address()), S_OK);
    value->vt = VT_BYREF | VT_BSTR;
    value->pbstrVal = referenced.Address();
    ASSERT_EQ(VariantChangeType(value.Address(), value.Address(), 0, VT_I4), S_OK);
    EXPECT_EQ(value->vt, VT_I4);
    EXPECT_EQ(value->lVal, 3);
    // Replacing a reference in place must not free or change the string it pointed to.
    EXPECT_EQ(text_of(referenced.Get()), Text(OLESTR("3")));
}

TEST(VariantChangeTypeTest, BetweenInterfaces) {
    // Starts with one reference of its own, and each count below is that one plus those held by
    // VARIANTs.
    CountingObject object;
    {
        Variant source;
        source->vt = VT_UNKNOWN;
        source->punkVal = object.unknown();
        // A VARIANT releases its interface when cleared, so it must be given a reference of its
        // own first.
        object.AddRef();
        Variant result;
        ASSERT_EQ(VariantChangeType(result.Address(), source.Address(), 0, VT_DISPATCH), S_OK);
        EXPECT_EQ(result->vt, VT_DISPATCH);
        EXPECT_EQ(result->pdispVal, static_cast<IDispatch*>(&object));
        // One each for object, source and result.
        EXPECT_EQ(object.references(), 3u);

        ASSERT_EQ(VariantChangeType(result.Address(), result.Address(), 0, VT_UNKNOWN), S_OK);
        EXPECT_EQ(result->vt, VT_UNKNOWN);
        // Converting in place takes the new interface and lets go of the old one, so the total
        // does not move.
        EXPECT_EQ(object.references(), 3u);

        Variant other;
        EXPECT_EQ(VariantChangeType(other.Address(), source.Address(), 0, VT_BSTR),
                  DISP_E_TYPEMISMATCH);
        EXPECT_EQ(other->vt, VT_EMPTY);
    }
    // Leaving the block cleared the VARIANTs, and each gave back exactly what it held.
    EXPECT_EQ(object.references(), 1u);

    // An object without IDispatch makes the conversion fail with E_NOINTERFACE, unlike the type
    // mismatch for values that are no interface. It is declared before source, so it is still
    // alive when source releases it.
    CountingObject plain(false);
    Variant source;
    source->vt = VT_UNKNOWN;
    source->punkVal = plain.unknown();
    plain.AddRef();
    Variant result;
    EXPECT_EQ(VariantChangeType(result.Address(), source.Address(), 0, VT_DISPATCH), E_NOINTERFACE);
    EXPECT_EQ(result->vt, VT_EMPTY);
    // Its own reference and the one in source; the failed conversion kept none.
    EXPECT_EQ(plain.references(), 2u);

    run({i4(1), VT_UNKNOWN, failure(DISP_E_TYPEMISMATCH)});
    run({text(OLESTR("x")), VT_DISPATCH, failure(DISP_E_TYPEMISMATCH)});
}

TEST(VariantChangeTypeTest, UnknownTypesAreRefused) {
    // Number 15 is a gap in the VARTYPE list. An unknown tag is refused with DISP_E_BADVARTYPE on
    // either side, as target here and as source in the next line.
    run({i4(1), VARTYPE{15}, failure(DISP_E_BADVARTYPE)});
    run({of_type(VARTYPE{0x7F}), VT_I4, failure(DISP_E_BADVARTYPE)});
}

} // namespace
} // namespace knobset::testing
