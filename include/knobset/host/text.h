// UTF-8 for the host's own strings, UTF-16 across the interfaces.
#pragma once

#include "platform/text.h"

#include <string>
#include <string_view>

namespace knobset {

using Utf16 = std::basic_string<OLECHAR>;
using Utf16View = std::basic_string_view<OLECHAR>;

// Invalid UTF-8 becomes U+FFFD.
inline Utf16 to_utf16(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    Utf16 out(static_cast<std::size_t>(length > 0 ? length : 0), OLECHAR());
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), length);
    return out;
}

// A lone surrogate becomes U+FFFD.
inline std::string to_utf8(Utf16View text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), length, nullptr, nullptr);
    return out;
}

// OLECHAR is char16_t on some targets and a 16-bit wchar_t on others.
inline std::u16string to_u16string(Utf16View text) {
    return std::u16string(text.begin(), text.end());
}
inline Utf16 from_u16string(std::u16string_view text) {
    return Utf16(text.begin(), text.end());
}

} // namespace knobset
