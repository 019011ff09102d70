// VariantChangeType(Ex) between the scalar types, strings, booleans and interfaces.
// Text is read and written in the invariant format whatever the LCID: this library has
// no locale data, so the locale argument is accepted and ignored.
#include "number.h"
#include "variant_types.h"
#include "variant_values.h"

#include "platform/ascii_case.h"

#include <cfloat>
#include <cmath>
#include <string_view>

using knobset::oleaut::Number;

namespace {

using Wide = __int128;

struct IntegerRange {
    Wide lowest;
    Wide highest;
};

std::optional<IntegerRange> integer_range(VARTYPE type) {
    switch (type) {
    case VT_I1:
        return IntegerRange{INT8_MIN, INT8_MAX};
    case VT_I2:
        return IntegerRange{INT16_MIN, INT16_MAX};
    case VT_I4:
    case VT_INT:
        return IntegerRange{INT32_MIN, INT32_MAX};
    case VT_I8:
        return IntegerRange{INT64_MIN, INT64_MAX};
    case VT_UI1:
        return IntegerRange{0, UINT8_MAX};
    case VT_UI2:
        return IntegerRange{0, UINT16_MAX};
    case VT_UI4:
    case VT_UINT:
        return IntegerRange{0, UINT32_MAX};
    case VT_UI8:
        return IntegerRange{0, UINT64_MAX};
    default:
        return std::nullopt;
    }
}

// Stores the low bits of `value` as `type`.
void store_integer(VARIANT& result, VARTYPE type, Wide value) {
    result.llVal = 0;
    switch (type) {
    case VT_I1:
        result.cVal = static_cast<CHAR>(value);
        break;
    case VT_UI1:
        result.bVal = static_cast<BYTE>(value);
        break;
    case VT_I2:
    case VT_UI2:
        result.uiVal = static_cast<USHORT>(value);
        break;
    case VT_I4:
    case VT_INT:
    case VT_UI4:
    case VT_UINT:
        result.ulVal = static_cast<ULONG>(value);
        break;
    default:
        result.ullVal = static_cast<ULONGLONG>(value);
        break;
    }
    result.vt = type;
}

// |value| rounded half to even to an integer.
Wide round_scaled(const knobset::oleaut::Scaled& value) {
    const unsigned __int128 divisor = knobset::oleaut::power_of_ten(value.scale);
    unsigned __int128 quotient = value.mantissa / divisor;
    const unsigned __int128 twiceRemainder = value.mantissa % divisor * 2;
    if (twiceRemainder > divisor || (twiceRemainder == divisor && quotient % 2 != 0)) {
        ++quotient;
    }
    // At most 2^96: the 128-bit signed value holds it.
    const auto magnitude = static_cast<Wide>(quotient);
    return value.negative ? -magnitude : magnitude;
}

// A pattern fits a type when its bits do; a signed type reads its top bit as the sign.
HRESULT pattern_to_integer(std::uint64_t bits, const IntegerRange& range, Wide& value) {
    const bool isSigned = range.lowest < 0;
    const Wide patterns = isSigned ? (range.highest + 1) * 2 : range.highest + 1;
    if (bits >= patterns) {
        return DISP_E_OVERFLOW;
    }
    value = isSigned && bits > range.highest ? bits - patterns : bits;
    return S_OK;
}

// Floating and boolean types read a pattern as a 32-bit signed value.
HRESULT pattern_as_value(Number& number) {
    if (!number.pattern) {
        return S_OK;
    }
    if (number.kind != Number::Kind::Unsigned || number.unsignedValue > UINT32_MAX) {
        return DISP_E_OVERFLOW;
    }
    number = Number::of_signed(static_cast<std::int32_t>(number.unsignedValue));
    return S_OK;
}

// Floating and scaled values round half to even, as every integer conversion of
// Automation does.
HRESULT to_integer(const Number& number, const IntegerRange& range, Wide& value) {
    if (number.pattern && number.kind == Number::Kind::Unsigned) {
        return pattern_to_integer(number.unsignedValue, range, value);
    }
    switch (number.kind) {
    case Number::Kind::Signed:
        value = number.signedValue;
        break;
    case Number::Kind::Unsigned:
        value = number.unsignedValue;
        break;
    case Number::Kind::Scaled:
        value = round_scaled(number.scaledValue);
        break;
    case Number::Kind::Floating: {
        const double rounded = std::nearbyint(number.floatingValue);
        // Both bounds are exact doubles (0, -2^k and 2^k); NaN fails both tests.
        const double lowest = static_cast<double>(range.lowest);
        const double beyondHighest = static_cast<double>(range.highest + 1);
        if (!(rounded >= lowest && rounded < beyondHighest)) {
            return DISP_E_OVERFLOW;
        }
        value = static_cast<Wide>(rounded);
        return S_OK;
    }
    }
    return value < range.lowest || value > range.highest ? DISP_E_OVERFLOW : S_OK;
}

std::optional<Number> number_of(const VARIANT& value) {
    switch (value.vt) {
    case VT_EMPTY:
        return Number::of_signed(0);
    case VT_BOOL:
        return Number::of_signed(value.boolVal);
    case VT_I1:
        return Number::of_signed(value.cVal);
    case VT_I2:
        return Number::of_signed(value.iVal);
    case VT_I4:
        return Number::of_signed(value.lVal);
    case VT_INT:
        return Number::of_signed(value.intVal);
    case VT_I8:
        return Number::of_signed(value.llVal);
    case VT_UI1:
        return Number::of_unsigned(value.bVal);
    case VT_UI2:
        return Number::of_unsigned(value.uiVal);
    case VT_UI4:
        return Number::of_unsigned(value.ulVal);
    case VT_UINT:
        return Number::of_unsigned(value.uintVal);
    case VT_UI8:
        return Number::of_unsigned(value.ullVal);
    case VT_R4:
        return Number::of_floating(value.fltVal);
    case VT_R8:
        return Number::of_floating(value.dblVal);
    case VT_DATE:
        // Days since 30 December 1899: as a number, the double it is.
        return Number::of_floating(value.date);
    case VT_CY:
        return Number::of_currency(value.cyVal);
    case VT_DECIMAL:
        return Number::of_decimal(value.decVal);
    case VT_BSTR:
        return knobset::oleaut::parse_number(value.bstrVal, SysStringLen(value.bstrVal));
    default:
        return std::nullopt;
    }
}

HRESULT to_bool(const VARIANT& value, VARIANT& result) {
    result.llVal = 0;
    result.vt = VT_BOOL;
    if (value.vt == VT_BSTR) {
        const std::u16string_view text(reinterpret_cast<const char16_t*>(value.bstrVal),
                                       SysStringLen(value.bstrVal));
        if (knobset::platform::EqualsIgnoringAsciiCase(text, u"true")) {
            result.boolVal = VARIANT_TRUE;
            return S_OK;
        }
        if (knobset::platform::EqualsIgnoringAsciiCase(text, u"false")) {
            result.boolVal = VARIANT_FALSE;
            return S_OK;
        }
    }
    std::optional<Number> number = number_of(value);
    if (!number) {
        return DISP_E_TYPEMISMATCH;
    }
    if (const HRESULT read = pattern_as_value(*number); FAILED(read)) {
        return read;
    }
    result.boolVal = number->is_zero() ? VARIANT_FALSE : VARIANT_TRUE;
    return S_OK;
}

HRESULT to_text(const VARIANT& value, USHORT flags, VARIANT& result) {
    std::string text;
    if (value.vt == VT_BOOL && (flags & (VARIANT_ALPHABOOL | VARIANT_LOCALBOOL)) != 0) {
        text = value.boolVal != VARIANT_FALSE ? "True" : "False";
    } else if (value.vt == VT_DATE) {
        // A date's text is a date in the locale's format: there is no locale data here.
        return DISP_E_TYPEMISMATCH;
    } else if (value.vt != VT_EMPTY) {
        const std::optional<Number> number = number_of(value);
        if (!number) {
            return DISP_E_TYPEMISMATCH;
        }
        // Single precision keeps 7 significant digits, double precision 15.
        text = knobset::oleaut::format_number(*number, value.vt == VT_R4 ? 7 : 15);
    }
    std::u16string wide(text.begin(), text.end());
    BSTR string = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    if (string == nullptr) {
        return E_OUTOFMEMORY;
    }
    result.vt = VT_BSTR;
    result.bstrVal = string;
    return S_OK;
}

HRESULT to_floating(const VARIANT& value, VARTYPE type, VARIANT& result) {
    std::optional<Number> number = number_of(value);
    if (!number) {
        return DISP_E_TYPEMISMATCH;
    }
    if (const HRESULT read = pattern_as_value(*number); FAILED(read)) {
        return read;
    }
    const double converted = number->as_double();
    if (value.vt == VT_BSTR && std::isinf(converted)) {
        return DISP_E_OVERFLOW;
    }
    result.llVal = 0;
    if (type == VT_R8) {
        result.dblVal = converted;
    } else {
        if (std::isfinite(converted) && std::fabs(converted) > FLT_MAX) {
            return DISP_E_OVERFLOW;
        }
        result.fltVal = static_cast<FLOAT>(converted);
    }
    result.vt = type;
    return S_OK;
}

HRESULT to_integer_type(const VARIANT& value, VARTYPE type, const IntegerRange& range,
                        VARIANT& result) {
    if (value.vt == VT_BOOL) {
        // A boolean keeps its bits: VARIANT_TRUE is all ones in every width.
        store_integer(result, type, value.boolVal);
        return S_OK;
    }
    const std::optional<Number> number = number_of(value);
    if (!number) {
        return DISP_E_TYPEMISMATCH;
    }
    Wide converted = 0;
    const HRESULT fits = to_integer(*number, range, converted);
    if (FAILED(fits)) {
        return fits;
    }
    store_integer(result, type, converted);
    return S_OK;
}

HRESULT to_interface(const VARIANT& value, VARTYPE type, VARIANT& result) {
    if (value.vt != VT_DISPATCH && value.vt != VT_UNKNOWN) {
        return DISP_E_TYPEMISMATCH;
    }
    result.llVal = 0;
    if (value.punkVal != nullptr) {
        const IID& wanted = type == VT_DISPATCH ? IID_IDispatch : IID_IUnknown;
        const HRESULT asked =
            value.punkVal->QueryInterface(wanted, reinterpret_cast<void**>(&result.punkVal));
        if (FAILED(asked)) {
            return asked;
        }
    }
    result.vt = type;
    return S_OK;
}

bool is_interface(VARTYPE type) {
    return type == VT_DISPATCH || type == VT_UNKNOWN;
}

// `value` is a non-reference view; `result` receives an owned value on success.
HRESULT convert(const VARIANT& value, USHORT flags, VARTYPE type, VARIANT& result) {
    if (value.vt == type) {
        return knobset::oleaut::copy_value(result, value);
    }
    if (value.vt == VT_NULL) {
        return DISP_E_TYPEMISMATCH;
    }
    // Every other value can become "no value".
    if (type == VT_EMPTY || type == VT_NULL) {
        result.vt = type;
        return S_OK;
    }
    // Reading an object's default property is not supported here.
    if (value.vt == VT_ERROR || type == VT_ERROR || is_interface(value.vt) != is_interface(type)) {
        return DISP_E_TYPEMISMATCH;
    }
    if (is_interface(type)) {
        return to_interface(value, type, result);
    }
    if (value.vt == VT_DECIMAL && !Number::of_decimal(value.decVal)) {
        return E_INVALIDARG;
    }
    if (type == VT_BSTR) {
        return to_text(value, flags, result);
    }
    if (type == VT_BOOL) {
        return to_bool(value, result);
    }
    if (type == VT_R4 || type == VT_R8) {
        return to_floating(value, type, result);
    }
    if (const std::optional<IntegerRange> range = integer_range(type)) {
        return to_integer_type(value, type, *range, result);
    }
    return DISP_E_TYPEMISMATCH;
}

} // namespace

HRESULT VariantChangeTypeEx(VARIANTARG* destination, VARIANTARG* source, LCID /*locale*/,
                            USHORT flags, VARTYPE type) {
    if (destination == nullptr || source == nullptr) {
        return E_INVALIDARG;
    }
    if (!knobset::oleaut::is_known_variant_type(type) ||
        !knobset::oleaut::is_known_variant_type(source->vt)) {
        return DISP_E_BADVARTYPE;
    }
    if ((type & ~VT_TYPEMASK) != 0 || !knobset::oleaut::is_supported_variant_type(source->vt)) {
        return DISP_E_TYPEMISMATCH;
    }
    VARIANT view;
    HRESULT converted = knobset::oleaut::view_through_reference(*source, view);
    if (FAILED(converted)) {
        return converted;
    }
    VARIANT result;
    converted = convert(view, flags, type, result);
    if (FAILED(converted)) {
        return converted;
    }
    return knobset::oleaut::replace_content(destination, result);
}

HRESULT VariantChangeType(VARIANTARG* destination, VARIANTARG* source, USHORT flags, VARTYPE type) {
    return VariantChangeTypeEx(destination, source, 0, flags, type);
}
