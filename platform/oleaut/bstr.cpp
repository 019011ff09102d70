// BSTR: a 4-byte byte length, the characters, then NUL bytes; the handle points at the
// characters. Embedded NULs are kept because the length, not a terminator, ends it.
#include "internal/allocation_failure.h"
#include "platform/automation.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using ByteLength = std::uint32_t;
constexpr std::size_t kPrefixBytes = sizeof(ByteLength);
// Two NUL bytes end an even length; an odd one gets a third so that the WCHAR after
// the last whole character is NUL as well.
constexpr std::size_t kMaxTerminatorBytes = 3;

ByteLength* prefix_of(BSTR string) {
    return reinterpret_cast<ByteLength*>(reinterpret_cast<unsigned char*>(string) - kPrefixBytes);
}

// `data` may be null: the characters are then zero.
BSTR allocate(const void* data, std::uint64_t byteLength) {
    const std::uint64_t total = kPrefixBytes + byteLength + kMaxTerminatorBytes;
    if (total > UINT32_MAX || knobset::platform::allocation_fails()) {
        return nullptr;
    }
    auto* block = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(total)));
    if (block == nullptr) {
        return nullptr;
    }
    const ByteLength length = static_cast<ByteLength>(byteLength);
    std::memcpy(block, &length, sizeof length);
    unsigned char* characters = block + kPrefixBytes;
    if (data != nullptr) {
        std::memcpy(characters, data, length);
    } else {
        std::memset(characters, 0, length);
    }
    std::memset(characters + length, 0, kMaxTerminatorBytes);
    return reinterpret_cast<BSTR>(characters);
}

UINT length_of(const OLECHAR* text) {
    std::size_t length = 0;
    while (text[length] != 0) {
        ++length;
    }
    return length > UINT32_MAX ? UINT32_MAX : static_cast<UINT>(length);
}

} // namespace

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    return allocate(text, std::uint64_t{length} * sizeof(OLECHAR));
}

BSTR SysAllocString(const OLECHAR* text) {
    return text == nullptr ? nullptr : SysAllocStringLen(text, length_of(text));
}

BSTR SysAllocStringByteLen(LPCSTR bytes, UINT byteLength) {
    return allocate(bytes, byteLength);
}

INT SysReAllocStringLen(BSTR* string, const OLECHAR* text, UINT length) {
    if (string == nullptr) {
        return FALSE;
    }
    // Allocate before freeing: `text` may point into the old string.
    BSTR replacement = SysAllocStringLen(text, length);
    if (replacement == nullptr) {
        return FALSE;
    }
    SysFreeString(*string);
    *string = replacement;
    return TRUE;
}

INT SysReAllocString(BSTR* string, const OLECHAR* text) {
    if (string == nullptr) {
        return FALSE;
    }
    if (text == nullptr) {
        SysFreeString(*string);
        *string = nullptr;
        return TRUE;
    }
    return SysReAllocStringLen(string, text, length_of(text));
}

void SysFreeString(BSTR string) {
    if (string != nullptr) {
        std::free(prefix_of(string));
    }
}

UINT SysStringByteLen(BSTR string) {
    return string == nullptr ? 0 : *prefix_of(string);
}

UINT SysStringLen(BSTR string) {
    return SysStringByteLen(string) / sizeof(OLECHAR);
}
