// The C runtime's bounded wide-string functions and the wide string basics over WCHAR.
#include "platform/crt.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

errno_t fail(WCHAR* destination, errno_t error) {
    destination[0] = u'\0';
    errno = error;
    return error;
}

bool is_white_space(WCHAR character) {
    return character == u' ' || (character >= u'\t' && character <= u'\r');
}

WCHAR folded(WCHAR character) {
    return character >= u'A' && character <= u'Z' ? character + (u'a' - u'A') : character;
}

} // namespace

extern "C" {

errno_t wcscpy_s(WCHAR* destination, rsize_t size, const WCHAR* source) {
    if (destination == nullptr || size == 0) {
        return errno = EINVAL;
    }
    if (source == nullptr) {
        return fail(destination, EINVAL);
    }
    const std::size_t length = wcslen(source);
    if (length >= size) {
        return fail(destination, ERANGE);
    }
    std::copy(source, source + length + 1, destination);
    return 0;
}

errno_t wcscat_s(WCHAR* destination, rsize_t size, const WCHAR* source) {
    if (destination == nullptr || size == 0) {
        return errno = EINVAL;
    }
    if (source == nullptr) {
        return fail(destination, EINVAL);
    }
    const std::size_t used = wcsnlen(destination, size);
    if (used == size) {
        return fail(destination, EINVAL);
    }
    const std::size_t length = wcslen(source);
    if (length >= size - used) {
        return fail(destination, ERANGE);
    }
    std::copy(source, source + length + 1, destination + used);
    return 0;
}

errno_t wcsncpy_s(WCHAR* destination, std::size_t size, const WCHAR* source, std::size_t count) {
    if (count == 0 && destination == nullptr && size == 0) {
        return 0;
    }
    if (destination == nullptr || size == 0) {
        return errno = EINVAL;
    }
    if (count == 0) {
        destination[0] = u'\0';
        return 0;
    }
    if (source == nullptr) {
        return fail(destination, EINVAL);
    }
    if (count == _TRUNCATE) {
        const std::size_t length = wcsnlen(source, size);
        const std::size_t copied = length < size ? length : size - 1;
        std::copy(source, source + copied, destination);
        destination[copied] = u'\0';
        return copied == length ? 0 : STRUNCATE;
    }
    const std::size_t length = wcsnlen(source, count);
    if (length >= size) {
        return fail(destination, ERANGE);
    }
    std::copy(source, source + length, destination);
    destination[length] = u'\0';
    return 0;
}

int _wtoi(const WCHAR* text) {
    if (text == nullptr) {
        errno = EINVAL;
        return 0;
    }
    while (is_white_space(*text)) {
        ++text;
    }
    const bool negative = *text == u'-';
    if (*text == u'-' || *text == u'+') {
        ++text;
    }
    // Accumulate as a negative number: its range is one larger.
    long long value = 0;
    for (; *text >= u'0' && *text <= u'9'; ++text) {
        value = value * 10 - (*text - u'0');
        if (value < INT_MIN) {
            errno = ERANGE;
            return negative ? INT_MIN : INT_MAX;
        }
    }
    if (!negative && value == INT_MIN) {
        errno = ERANGE;
        return INT_MAX;
    }
    return static_cast<int>(negative ? value : -value);
}

int _ismbclegal(unsigned int) {
    return 0;
}

} // extern "C"

std::size_t wcslen(const WCHAR* text) {
    const WCHAR* end = text;
    while (*end != u'\0') {
        ++end;
    }
    return static_cast<std::size_t>(end - text);
}

std::size_t wcsnlen(const WCHAR* text, std::size_t maximum) {
    std::size_t length = 0;
    while (length < maximum && text[length] != u'\0') {
        ++length;
    }
    return length;
}

int wcscmp(const WCHAR* a, const WCHAR* b) {
    return wcsncmp(a, b, SIZE_MAX);
}

int wcsncmp(const WCHAR* a, const WCHAR* b, std::size_t count) {
    for (std::size_t index = 0; index < count; ++index) {
        if (a[index] != b[index] || a[index] == u'\0') {
            return a[index] < b[index] ? -1 : a[index] > b[index] ? 1 : 0;
        }
    }
    return 0;
}

int _wcsicmp(const WCHAR* a, const WCHAR* b) {
    for (;; ++a, ++b) {
        const WCHAR left = folded(*a);
        const WCHAR right = folded(*b);
        if (left != right || left == u'\0') {
            return left < right ? -1 : left > right ? 1 : 0;
        }
    }
}

const WCHAR* wcschr(const WCHAR* text, WCHAR character) {
    for (;; ++text) {
        if (*text == character) {
            return text;
        }
        if (*text == u'\0') {
            return nullptr;
        }
    }
}

WCHAR* wcschr(WCHAR* text, WCHAR character) {
    return const_cast<WCHAR*>(wcschr(static_cast<const WCHAR*>(text), character));
}

const WCHAR* wcsrchr(const WCHAR* text, WCHAR character) {
    const WCHAR* found = nullptr;
    for (;; ++text) {
        if (*text == character) {
            found = text;
        }
        if (*text == u'\0') {
            return found;
        }
    }
}

WCHAR* wcsrchr(WCHAR* text, WCHAR character) {
    return const_cast<WCHAR*>(wcsrchr(static_cast<const WCHAR*>(text), character));
}
