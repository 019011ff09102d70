#include "logging/common/ansi_text.h"

#include "platform/crt.h"
#include "platform/files.h"
#include "platform/text.h"

#include <cstring>

namespace Jotter::Common {

namespace {

constexpr int kRoom = kAnsiBufferSize - 1;

int Convert(const WCHAR* text, int units, char* buffer, int size) {
    return WideCharToMultiByte(CP_ACP, 0, text, units, buffer, size, nullptr, nullptr);
}

bool IsHighSurrogate(WCHAR unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

} // namespace

int ToAnsi(const WCHAR* text, char (&buffer)[kAnsiBufferSize]) {
    if (text[0] == 0) {
        return 0;
    }
    // Converting through the terminator spares a separate walk for the length.
    if (const int bytes = Convert(text, -1, buffer, kAnsiBufferSize); bytes > 0) {
        return bytes - 1;
    }
    const int length = static_cast<int>(wcslen(text));
    // Too long: find the longest prefix of whole characters that fits.
    int fits = 0;
    int tooLong = length;
    while (tooLong - fits > 1) {
        int middle = fits + (tooLong - fits) / 2;
        const int needed = Convert(text, middle, nullptr, 0);
        if (needed > 0 && needed <= kRoom) {
            fits = middle;
        } else {
            tooLong = middle;
        }
    }
    if (fits > 0 && IsHighSurrogate(text[fits - 1])) {
        --fits;
    }
    return fits > 0 ? Convert(text, fits, buffer, kRoom) : 0;
}

bool CPendingBytes::Add(HANDLE file, const char* bytes, std::size_t count) {
    bool whole = true;
    if (length_ + count > kCapacity) {
        whole = WriteOut(file);
    }
    if (count > kCapacity) {
        DWORD written = 0;
        return WriteFile(file, bytes, static_cast<DWORD>(count), &written, nullptr) &&
               written == count && whole;
    }
    std::memcpy(bytes_ + length_, bytes, count);
    length_ += count;
    return whole;
}

bool CPendingBytes::WriteOut(HANDLE file) {
    if (length_ == 0) {
        return true;
    }
    DWORD written = 0;
    const bool whole = WriteFile(file, bytes_, static_cast<DWORD>(length_), &written, nullptr) &&
                       written == length_;
    length_ = 0;
    return whole;
}

} // namespace Jotter::Common
