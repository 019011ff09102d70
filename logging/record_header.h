// A record's header, laid out field by field in a buffer on the stack: the formatters
// write one per record, so the digits go straight into place.
#pragma once

#include "platform/digits.h"
#include "platform/types.h"

#include <cstddef>

namespace Jotter {

class CRecordHeader {
public:
    // The longest header: seven date and time fields of up to five digits, two ids of up
    // to eight, the brackets and separators, and the most nesting marks.
    static constexpr std::size_t kCapacity = 160;
    static constexpr std::size_t kMostMarks = 63;

    // ASCII separators.
    CRecordHeader& Put(const char* ascii) {
        for (; *ascii != '\0'; ++ascii) {
            *end_++ = static_cast<WCHAR>(*ascii);
        }
        return *this;
    }
    CRecordHeader& Decimal(unsigned value, int width) {
        end_ =
            knobset::platform::WriteDigits(end_, value, knobset::platform::Radix::Decimal, width);
        return *this;
    }
    CRecordHeader& Hex(unsigned value, int width) {
        end_ = knobset::platform::WriteDigits(end_, value, knobset::platform::Radix::Hex, width);
        return *this;
    }
    // Up to kMostMarks of them.
    CRecordHeader& Repeat(WCHAR character, std::size_t count) {
        for (std::size_t i = 0; i < count && i < kMostMarks; ++i) {
            *end_++ = character;
        }
        return *this;
    }
    const WCHAR* c_str() {
        *end_ = 0;
        return text_;
    }

private:
    WCHAR text_[kCapacity];
    WCHAR* end_ = text_;
};

} // namespace Jotter
