// The system's message-table text for an HRESULT or a Win32 error code.
#pragma once

#include "platform/kernel.h"
#include "platform/unique_memory.h"

#include <string>

namespace knobset::platform {

// The text in the user's default language without the line break and blanks that end
// it; empty when the system has none.
inline std::basic_string<WCHAR> SystemMessageText(DWORD code) {
    UniqueLocalMemory<WCHAR> owned;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
        reinterpret_cast<LPWSTR>(owned.Put()), 0, nullptr);
    if (length == 0 || !owned) {
        return {};
    }
    std::basic_string_view<WCHAR> text(owned.Get(), length);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) {
        text.remove_suffix(1);
    }
    return std::basic_string<WCHAR>(text);
}

} // namespace knobset::platform
