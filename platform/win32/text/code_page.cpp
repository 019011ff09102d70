// The ANSI code page is UTF-8 here, so CP_ACP, CP_THREAD_ACP and CP_UTF8 convert alike
// and follow the rules Windows has for CP_UTF8.
#include "platform/kernel.h"
#include "platform/text.h"
#include "platform/utf8.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>

namespace {

bool is_utf8(UINT codePage) {
    return codePage == CP_ACP || codePage == CP_THREAD_ACP || codePage == CP_UTF8;
}

// Writes into a caller's buffer of `capacity` units, or only counts when it is 0.
template <class Unit>
class BoundedOutput {
public:
    BoundedOutput(Unit* buffer, int capacity)
        : buffer_(buffer), capacity_(static_cast<std::size_t>(capacity)) {}

    void operator()(Unit unit) {
        if (capacity_ != 0 && count_ < capacity_) {
            buffer_[count_] = unit;
        }
        ++count_;
    }
    // Units below 0x80 stand for themselves, so a run of them is copied in one go.
    void append_plain(std::basic_string_view<char16_t> units) {
        if (capacity_ > count_) {
            const std::size_t room = std::min(units.size(), capacity_ - count_);
            std::transform(units.begin(), units.begin() + static_cast<std::ptrdiff_t>(room),
                           buffer_ + count_, [](char16_t unit) { return static_cast<Unit>(unit); });
        }
        count_ += units.size();
    }
    bool overflowed() const { return capacity_ != 0 && count_ > capacity_; }
    // The count must fit the int the functions answer with.
    bool too_long() const { return count_ > static_cast<std::size_t>(INT_MAX); }
    int count() const { return static_cast<int>(count_); }

private:
    Unit* buffer_;
    std::size_t capacity_;
    std::size_t count_ = 0;
};

// Most text is ASCII all through; its leading run needs no encoding.
std::size_t plain_prefix(std::u16string_view text) {
    const auto first_other =
        std::find_if(text.begin(), text.end(), [](char16_t unit) { return unit >= 0x80; });
    return static_cast<std::size_t>(first_other - text.begin());
}

int fail(DWORD error) {
    SetLastError(error);
    return 0;
}

// What both functions answer once the walk is done: the count, or 0 and why.
template <class Unit>
int answer(bool converted, const BoundedOutput<Unit>& output) {
    if (!converted) {
        return fail(ERROR_NO_UNICODE_TRANSLATION);
    }
    if (output.overflowed()) {
        return fail(ERROR_INSUFFICIENT_BUFFER);
    }
    if (output.too_long()) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    return output.count();
}

} // namespace

extern "C" {

int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCCH multiByte, int multiByteLength,
                               LPWSTR wide, int wideLength) {
    if (!is_utf8(codePage) || multiByte == nullptr || multiByteLength == 0 ||
        multiByteLength < -1 || wideLength < 0 || (wide == nullptr && wideLength != 0)) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    if ((flags & ~MB_ERR_INVALID_CHARS) != 0) {
        return fail(ERROR_INVALID_FLAGS);
    }
    // -1: the text and its terminating NUL, which is converted like any other unit.
    const std::size_t length = multiByteLength == -1 ? std::strlen(multiByte) + 1
                                                     : static_cast<std::size_t>(multiByteLength);
    BoundedOutput<WCHAR> output(wide, wideLength);
    const bool strict = (flags & MB_ERR_INVALID_CHARS) != 0;
    const bool converted =
        knobset::unicode::decode_utf8(std::string_view(multiByte, length), strict, output);
    return answer(converted, output);
}

int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWCH wide, int wideLength,
                               LPSTR multiByte, int multiByteLength, LPCCH defaultChar,
                               LPBOOL usedDefaultChar) {
    if (!is_utf8(codePage) || wide == nullptr || wideLength == 0 || wideLength < -1 ||
        multiByteLength < 0 || (multiByte == nullptr && multiByteLength != 0)) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    // UTF-8 has no default character: Windows refuses both arguments for it.
    if (defaultChar != nullptr || usedDefaultChar != nullptr) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    if ((flags & ~WC_ERR_INVALID_CHARS) != 0) {
        return fail(ERROR_INVALID_FLAGS);
    }
    std::size_t length = static_cast<std::size_t>(wideLength);
    std::size_t plain = 0;
    if (wideLength == -1) {
        // One walk finds both the plain run and, for all-plain text, the terminator.
        while (wide[plain] != 0 && wide[plain] < 0x80) {
            ++plain;
        }
        length = plain + std::char_traits<WCHAR>::length(wide + plain) + 1;
        if (wide[plain] == 0) {
            ++plain;
        }
    } else {
        plain = plain_prefix(std::u16string_view(wide, length));
    }
    const std::u16string_view text(wide, length);
    BoundedOutput<char> output(multiByte, multiByteLength);
    output.append_plain(text.substr(0, plain));
    const bool strict = (flags & WC_ERR_INVALID_CHARS) != 0;
    const bool converted = knobset::unicode::encode_utf8(text.substr(plain), strict, output);
    return answer(converted, output);
}

UINT WINAPI GetACP() {
    return CP_UTF8;
}

BOOL WINAPI IsDBCSLeadByte(BYTE) {
    return FALSE;
}

BOOL WINAPI IsDBCSLeadByteEx(UINT, BYTE) {
    return FALSE;
}

} // extern "C"
