// Text on its way into a file: converted to the ANSI code page in a fixed buffer, and
// gathered so that one record costs one system write.
#pragma once

#include "platform/types.h"

#include <cstddef>

namespace Jotter::Common {

// Room for the converted text and its terminating null.
inline constexpr int kAnsiBufferSize = 1024;

// Converts text to the ANSI code page into buffer without a null and returns the number
// of bytes. Text that needs more than kAnsiBufferSize - 1 bytes is cut after the last
// whole character that fits, so no multibyte sequence is ever broken.
int ToAnsi(const WCHAR* text, char (&buffer)[kAnsiBufferSize]);

// Bytes waiting for one WriteFile. Nothing stays here across records: the sinks write
// it out at each Unlock.
class CPendingBytes {
public:
    // Adds bytes, writing out first what would not fit. False when a write this caused
    // fell short.
    bool Add(HANDLE file, const char* bytes, std::size_t count);
    // False when the system took fewer bytes than were waiting.
    bool WriteOut(HANDLE file);

private:
    static constexpr std::size_t kCapacity = 4096;
    char bytes_[kCapacity];
    std::size_t length_ = 0;
};

} // namespace Jotter::Common
