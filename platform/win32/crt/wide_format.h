// The printf formatter behind the wide C-runtime functions (conversions: platform/crt.h).
#pragma once

#include "platform/types.h"

#include <cstdarg>
#include <cstddef>

namespace knobset::win32 {

// Keeps the first capacity code units and counts all of them.
class WideOutput {
public:
    WideOutput(WCHAR* buffer, std::size_t capacity) : buffer_(buffer), capacity_(capacity) {}

    void put(WCHAR unit) {
        if (length_ < capacity_) {
            buffer_[length_] = unit;
        }
        ++length_;
    }
    void repeat(WCHAR unit, std::size_t count) {
        for (std::size_t index = 0; index < count; ++index) {
            put(unit);
        }
    }
    std::size_t length() const { return length_; }

private:
    WCHAR* buffer_;
    std::size_t capacity_;
    std::size_t length_ = 0;
};

// False for a format the C runtime refuses (an unknown conversion, %n, a conversion
// cut off before its type); what was formatted up to there stays in output.
bool format_wide(WideOutput& output, const WCHAR* format, va_list args);

} // namespace knobset::win32
