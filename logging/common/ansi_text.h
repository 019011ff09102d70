// Text on its way into a file: converted to the ANSI code page straight into the record, and
// gathered so that one record costs one system write.
#pragma once

#include "platform/types.h"

#include <cstddef>
#include <memory>

namespace Jotter::Common {

// Room for the converted text and its terminating null.
inline constexpr int kAnsiBufferSize = 1024;

// Converts text to the ANSI code page into buffer, which has room for kAnsiBufferSize
// bytes, and returns the number of bytes (a null may follow them). Text that needs more
// than kAnsiBufferSize - 1 bytes is cut after the last whole character that fits, so no
// multibyte sequence is ever broken.
int ToAnsi(const WCHAR* text, char* buffer);

// The bytes of one record, converted straight into one buffer that is kept from record
// to record, so that a record costs one system write and, once the buffer has grown to
// the longest record, no allocation.
class CRecordBuffer {
public:
    // Returns the bytes the text took.
    int AppendAnsi(const WCHAR* text);
    void Append(const char* bytes, std::size_t count);
    const char* Data() const { return bytes_.get(); }
    std::size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    void Clear() { size_ = 0; }

private:
    void Reserve(std::size_t more);

    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

} // namespace Jotter::Common
