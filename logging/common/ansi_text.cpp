#include "logging/common/ansi_text.h"

#include "platform/crt.h"
#include "platform/text.h"

#include <algorithm>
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

// 1 to 0x7F: the null and everything above wrap to 0x7F or more.
bool IsAsciiCharacter(WCHAR unit) {
    return static_cast<WCHAR>(unit - 1) < 0x7F;
}

// Copies the ASCII characters text starts with, at most kRoom; returns how many. Four to
// a step, each tested before the next is read, so nothing past the null is touched. One
// load per unit: the bytes written could alias the text as far as the compiler knows.
int CopyAscii(const WCHAR* text, char* buffer) {
    const auto copy = [text, buffer](int at) {
        const WCHAR unit = text[at];
        if (!IsAsciiCharacter(unit)) {
            return false;
        }
        buffer[at] = static_cast<char>(unit);
        return true;
    };
    constexpr int kStep = 4;
    int copied = 0;
    for (; copied + kStep <= kRoom; copied += kStep) {
        for (int i = 0; i < kStep; ++i) {
            if (!copy(copied + i)) {
                return copied + i;
            }
        }
    }
    while (copied < kRoom && copy(copied)) {
        ++copied;
    }
    return copied;
}

} // namespace

int ToAnsi(const WCHAR* text, char* buffer) {
    // Every ANSI code page keeps ASCII as it is: most records need no conversion call.
    const int ascii = CopyAscii(text, buffer);
    if (ascii < kRoom && text[ascii] == 0) {
        return ascii;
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

int CRecordBuffer::AppendAnsi(const WCHAR* text) {
    Reserve(kAnsiBufferSize);
    const int count = ToAnsi(text, bytes_.get() + size_);
    size_ += static_cast<std::size_t>(count);
    return count;
}

void CRecordBuffer::Append(const char* bytes, std::size_t count) {
    Reserve(count);
    std::memcpy(bytes_.get() + size_, bytes, count);
    size_ += count;
}

void CRecordBuffer::Reserve(std::size_t more) {
    if (capacity_ - size_ >= more) {
        return;
    }
    const std::size_t capacity = std::max(capacity_ * 2, size_ + more);
    auto bytes = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_ > 0) {
        std::memcpy(bytes.get(), bytes_.get(), size_);
    }
    bytes_ = std::move(bytes);
    capacity_ = capacity;
}

} // namespace Jotter::Common
