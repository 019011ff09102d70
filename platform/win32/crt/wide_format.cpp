#include "wide_format.h"

#include "platform/utf8.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace knobset::win32 {
namespace {

enum class Length { none, hh, h, l, ll, size };

struct Conversion {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alternate = false;
    bool zero = false;
    std::size_t width = 0;
    int precision = -1;
    Length length = Length::none;
    bool wide_text = false;
    bool narrow_text = false;
    bool long_double = false;
    WCHAR type = 0;
};

// va_list may be an array type; a struct lets helpers share one position in it.
struct Arguments {
    va_list list;
};

constexpr int largest_width = INT_MAX / 2;

int read_number(const WCHAR*& at) {
    int value = 0;
    while (*at >= u'0' && *at <= u'9') {
        value = value < largest_width / 10 ? value * 10 + (*at - u'0') : largest_width;
        ++at;
    }
    return value;
}

void parse_length(const WCHAR*& at, Conversion& conversion) {
    switch (*at) {
    case u'h':
        ++at;
        conversion.narrow_text = true;
        conversion.length = Length::h;
        if (*at == u'h') {
            ++at;
            conversion.length = Length::hh;
        }
        break;
    case u'l':
        ++at;
        conversion.wide_text = true;
        conversion.length = Length::l;
        if (*at == u'l') {
            ++at;
            conversion.length = Length::ll;
        }
        break;
    case u'w':
        ++at;
        conversion.wide_text = true;
        break;
    case u'L':
        ++at;
        conversion.length = Length::ll;
        conversion.long_double = true;
        break;
    case u'z':
    case u'j':
    case u't':
        ++at;
        conversion.length = Length::size;
        break;
    case u'I':
        if (at[1] == u'6' && at[2] == u'4') {
            at += 3;
            conversion.length = Length::ll;
        } else if (at[1] == u'3' && at[2] == u'2') {
            at += 3;
        } else {
            ++at;
            conversion.length = Length::size;
        }
        break;
    default:
        break;
    }
}

long long read_signed(Arguments& args, Length length) {
    switch (length) {
    case Length::hh:
        return static_cast<signed char>(va_arg(args.list, int));
    case Length::h:
        return static_cast<short>(va_arg(args.list, int));
    case Length::l:
        // long is 64-bit here and 32-bit on Windows: keep what Windows would print.
        return static_cast<std::int32_t>(va_arg(args.list, long));
    case Length::ll:
        return va_arg(args.list, long long);
    case Length::size:
        return va_arg(args.list, std::ptrdiff_t);
    default:
        return va_arg(args.list, int);
    }
}

unsigned long long read_unsigned(Arguments& args, Length length) {
    switch (length) {
    case Length::hh:
        return static_cast<unsigned char>(va_arg(args.list, unsigned));
    case Length::h:
        return static_cast<unsigned short>(va_arg(args.list, unsigned));
    case Length::l:
        return static_cast<std::uint32_t>(va_arg(args.list, unsigned long));
    case Length::ll:
        return va_arg(args.list, unsigned long long);
    case Length::size:
        return va_arg(args.list, std::size_t);
    default:
        return va_arg(args.list, unsigned);
    }
}

void pad(WideOutput& output, std::size_t used, std::size_t width) {
    if (used < width) {
        output.repeat(u' ', width - used);
    }
}

void write_integer(WideOutput& output, const Conversion& conversion, unsigned long long magnitude,
                   bool negative, bool is_signed) {
    char digits[64];
    std::size_t count = 0;
    const unsigned base = conversion.type == u'o'                                ? 8
                          : (conversion.type == u'x' || conversion.type == u'X') ? 16
                                                                                 : 10;
    const char* alphabet = conversion.type == u'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    for (unsigned long long rest = magnitude; rest != 0; rest /= base) {
        digits[count++] = alphabet[rest % base];
    }
    const std::size_t precision = conversion.precision < 0 ? 1 : conversion.precision;
    std::size_t zeros = count < precision ? precision - count : 0;

    char prefix[2];
    std::size_t prefix_length = 0;
    if (is_signed) {
        if (negative) {
            prefix[prefix_length++] = '-';
        } else if (conversion.plus) {
            prefix[prefix_length++] = '+';
        } else if (conversion.space) {
            prefix[prefix_length++] = ' ';
        }
    }
    if (conversion.alternate && magnitude != 0 && base == 16) {
        prefix[prefix_length++] = '0';
        prefix[prefix_length++] = static_cast<char>(conversion.type);
    }
    if (conversion.alternate && base == 8 && zeros == 0) {
        zeros = 1;
    }
    std::size_t used = prefix_length + zeros + count;
    if (conversion.zero && !conversion.left && conversion.precision < 0 &&
        used < conversion.width) {
        zeros += conversion.width - used;
        used = conversion.width;
    }
    if (!conversion.left) {
        pad(output, used, conversion.width);
    }
    for (std::size_t index = 0; index < prefix_length; ++index) {
        output.put(static_cast<WCHAR>(prefix[index]));
    }
    output.repeat(u'0', zeros);
    while (count != 0) {
        output.put(static_cast<WCHAR>(digits[--count]));
    }
    if (conversion.left) {
        pad(output, used, conversion.width);
    }
}

void write_pointer(WideOutput& output, const Conversion& conversion, const void* pointer) {
    // As the Windows runtime prints it: all 16 digits, upper case, no prefix.
    constexpr std::size_t digits = sizeof(void*) * 2;
    const auto value = reinterpret_cast<std::uintptr_t>(pointer);
    if (!conversion.left) {
        pad(output, digits, conversion.width);
    }
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        output.put(static_cast<WCHAR>("0123456789ABCDEF"[(value >> shift) & 0xF]));
    }
    if (conversion.left) {
        pad(output, digits, conversion.width);
    }
}

template <class Emit>
void write_padded(WideOutput& output, const Conversion& conversion, std::size_t length, Emit emit) {
    if (!conversion.left) {
        pad(output, length, conversion.width);
    }
    emit();
    if (conversion.left) {
        pad(output, length, conversion.width);
    }
}

void write_wide_text(WideOutput& output, const Conversion& conversion, const WCHAR* text) {
    const std::u16string_view all = text == nullptr ? u"(null)" : text;
    const auto shown = conversion.precision < 0 ? all : all.substr(0, conversion.precision);
    write_padded(output, conversion, shown.size(), [&] {
        for (const WCHAR unit : shown) {
            output.put(unit);
        }
    });
}

void write_narrow_text(WideOutput& output, const Conversion& conversion, const char* text) {
    const std::string_view all = text == nullptr ? "(null)" : text;
    const std::size_t limit =
        conversion.precision < 0 ? SIZE_MAX : static_cast<std::size_t>(conversion.precision);
    std::size_t length = 0;
    unicode::decode_utf8(all, false, [&](char16_t) { ++length; });
    length = std::min(length, limit);
    write_padded(output, conversion, length, [&] {
        std::size_t emitted = 0;
        unicode::decode_utf8(all, false, [&](char16_t unit) {
            if (emitted++ < limit) {
                output.put(unit);
            }
        });
    });
}

WCHAR narrow_character(int value) {
    const auto byte = static_cast<unsigned char>(value);
    return byte < 0x80 ? byte : unicode::replacement_character;
}

// Floating point goes through the C library's narrow printf, which is exact.
void write_floating(WideOutput& output, const Conversion& conversion, Arguments& args) {
    std::string format = "%";
    if (conversion.left) {
        format += '-';
    }
    if (conversion.plus) {
        format += '+';
    }
    if (conversion.space) {
        format += ' ';
    }
    if (conversion.alternate) {
        format += '#';
    }
    if (conversion.zero) {
        format += '0';
    }
    format += "*.*";
    if (conversion.long_double) {
        format += 'L';
    }
    format += static_cast<char>(conversion.type);
    const int width = static_cast<int>(conversion.width);
    const auto print = [&](char* text, std::size_t size, auto value) {
        return std::snprintf(text, size, format.c_str(), width, conversion.precision, value);
    };
    const long double value =
        conversion.long_double ? va_arg(args.list, long double) : va_arg(args.list, double);
    const auto print_value = [&](char* text, std::size_t size) {
        return conversion.long_double ? print(text, size, value)
                                      : print(text, size, static_cast<double>(value));
    };
    char text[512];
    const int length = print_value(text, sizeof text);
    std::string longer;
    const char* result = text;
    if (length >= static_cast<int>(sizeof text)) {
        longer.resize(static_cast<std::size_t>(length) + 1);
        print_value(longer.data(), longer.size());
        result = longer.c_str();
    }
    for (int index = 0; index < length; ++index) {
        output.put(static_cast<WCHAR>(static_cast<unsigned char>(result[index])));
    }
}

bool write_conversion(WideOutput& output, Conversion& conversion, Arguments& args) {
    switch (conversion.type) {
    case u'd':
    case u'i': {
        const long long value = read_signed(args, conversion.length);
        const unsigned long long magnitude =
            value < 0 ? 0ull - static_cast<unsigned long long>(value) : value;
        write_integer(output, conversion, magnitude, value < 0, true);
        return true;
    }
    case u'u':
    case u'o':
    case u'x':
    case u'X':
        write_integer(output, conversion, read_unsigned(args, conversion.length), false, false);
        return true;
    case u'p':
        write_pointer(output, conversion, va_arg(args.list, void*));
        return true;
    case u'c':
    case u'C': {
        const int value = va_arg(args.list, int);
        const bool narrow =
            conversion.narrow_text || (conversion.type == u'C' && !conversion.wide_text);
        const WCHAR character = narrow ? narrow_character(value) : static_cast<WCHAR>(value);
        write_padded(output, conversion, 1, [&] { output.put(character); });
        return true;
    }
    case u's':
    case u'S': {
        const bool narrow =
            conversion.narrow_text || (conversion.type == u'S' && !conversion.wide_text);
        if (narrow) {
            write_narrow_text(output, conversion, va_arg(args.list, const char*));
        } else {
            write_wide_text(output, conversion, va_arg(args.list, const WCHAR*));
        }
        return true;
    }
    case u'e':
    case u'E':
    case u'f':
    case u'F':
    case u'g':
    case u'G':
    case u'a':
    case u'A':
        write_floating(output, conversion, args);
        return true;
    default:
        return false;
    }
}

} // namespace

bool format_wide(WideOutput& output, const WCHAR* format, va_list list) {
    Arguments args;
    va_copy(args.list, list);
    bool valid = true;
    for (const WCHAR* at = format; *at != u'\0' && valid;) {
        if (*at != u'%') {
            output.put(*at++);
            continue;
        }
        ++at;
        if (*at == u'%') {
            output.put(*at++);
            continue;
        }
        Conversion conversion;
        for (;; ++at) {
            if (*at == u'-') {
                conversion.left = true;
            } else if (*at == u'+') {
                conversion.plus = true;
            } else if (*at == u' ') {
                conversion.space = true;
            } else if (*at == u'#') {
                conversion.alternate = true;
            } else if (*at == u'0') {
                conversion.zero = true;
            } else {
                break;
            }
        }
        if (*at == u'*') {
            ++at;
            const int width = va_arg(args.list, int);
            if (width < 0) {
                conversion.left = true;
            }
            conversion.width = width < 0 ? (width < -largest_width ? largest_width : -width)
                                         : std::min(width, largest_width);
        } else {
            conversion.width = read_number(at);
        }
        if (*at == u'.') {
            ++at;
            if (*at == u'*') {
                ++at;
                const int precision = va_arg(args.list, int);
                conversion.precision = precision < 0 ? -1 : std::min(precision, largest_width);
            } else {
                conversion.precision = read_number(at);
            }
        }
        parse_length(at, conversion);
        conversion.type = *at;
        if (conversion.type == u'\0') {
            valid = false;
            break;
        }
        ++at;
        valid = write_conversion(output, conversion, args);
    }
    va_end(args.list);
    return valid;
}

} // namespace knobset::win32
