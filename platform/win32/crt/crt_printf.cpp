// The bounded wide printf functions of the C runtime.
#include "wide_format.h"

#include "platform/crt.h"

#include <cerrno>

using namespace knobset::win32;

namespace {

struct Formatted {
    bool valid;
    std::size_t length;
};

// Writes at most capacity units into buffer (no terminator) and measures the whole result.
Formatted format_into(WCHAR* buffer, std::size_t capacity, const WCHAR* format, va_list args) {
    WideOutput output(buffer, capacity);
    const bool valid = format_wide(output, format, args);
    return {valid, output.length()};
}

int invalid(WCHAR* buffer, errno_t error) {
    if (buffer != nullptr) {
        buffer[0] = u'\0';
    }
    errno = error;
    return -1;
}

} // namespace

extern "C" {

int vswprintf_s(WCHAR* buffer, std::size_t size, const WCHAR* format, va_list args) {
    if (buffer == nullptr || size == 0 || format == nullptr) {
        return invalid(size == 0 ? nullptr : buffer, EINVAL);
    }
    const Formatted result = format_into(buffer, size - 1, format, args);
    if (!result.valid) {
        return invalid(buffer, EINVAL);
    }
    if (result.length >= size) {
        return invalid(buffer, ERANGE);
    }
    buffer[result.length] = u'\0';
    return static_cast<int>(result.length);
}

int swprintf_s(WCHAR* buffer, std::size_t size, const WCHAR* format, ...) {
    va_list args;
    va_start(args, format);
    const int written = vswprintf_s(buffer, size, format, args);
    va_end(args);
    return written;
}

int _vsnwprintf_s(WCHAR* buffer, std::size_t size, std::size_t count, const WCHAR* format,
                  va_list args) {
    if (buffer == nullptr && size == 0 && count == 0) {
        return 0;
    }
    if (buffer == nullptr || size == 0 || format == nullptr) {
        return invalid(size == 0 ? nullptr : buffer, EINVAL);
    }
    // count below the buffer size cuts quietly; otherwise only _TRUNCATE may cut.
    const bool count_limits = count != _TRUNCATE && count < size;
    const std::size_t capacity = count_limits ? count : size - 1;
    const Formatted result = format_into(buffer, capacity, format, args);
    if (!result.valid) {
        return invalid(buffer, EINVAL);
    }
    if (result.length <= capacity) {
        buffer[result.length] = u'\0';
        return static_cast<int>(result.length);
    }
    if (count_limits || count == _TRUNCATE) {
        buffer[capacity] = u'\0';
        return -1;
    }
    return invalid(buffer, ERANGE);
}

int _snwprintf_s(WCHAR* buffer, std::size_t size, std::size_t count, const WCHAR* format, ...) {
    va_list args;
    va_start(args, format);
    const int written = _vsnwprintf_s(buffer, size, count, format, args);
    va_end(args);
    return written;
}

} // extern "C"
