#include "logging/log_trim.h"

#include "platform/files.h"

#include <memory>
#include <new>

namespace Jotter {

namespace {

// A trim reads the whole file into memory; a file that large is not read in one piece.
constexpr ULONGLONG kLargestTrim = 1u << 30;

} // namespace

// A line feed is never the second byte of a double-byte character, in any code page the
// file may be written in, so the search needs no knowledge of the characters.
ULONGLONG KeptStart(std::string_view bytes, ULONGLONG limit) {
    if (bytes.size() <= limit) {
        return 0;
    }
    const std::size_t cut = static_cast<std::size_t>(bytes.size() - limit);
    const std::size_t lineEnd = bytes.find('\n', cut - 1);
    return lineEnd == std::string_view::npos || lineEnd + 1 == bytes.size() ? 0 : lineEnd + 1;
}

void TrimOldestLines(HANDLE file, ULONGLONG size, ULONGLONG limit) {
    if (size <= limit || size > kLargestTrim) {
        return;
    }
    const auto length = static_cast<DWORD>(size);
    const std::unique_ptr<char[]> bytes(new (std::nothrow) char[length]);
    if (!bytes) {
        return;
    }
    DWORD read = 0;
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    if (!ReadFile(file, bytes.get(), length, &read, nullptr) || read != length) {
        return;
    }
    const ULONGLONG start = KeptStart(std::string_view(bytes.get(), length), limit);
    if (start == 0) {
        return;
    }
    DWORD written = 0;
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    WriteFile(file, bytes.get() + start, static_cast<DWORD>(length - start), &written, nullptr);
    SetEndOfFile(file);
}

} // namespace Jotter
