// _com_error: a failed HRESULT with the error information that came with it, and the
// system's message text for the code. The compiler's support library has no
// implementation for mingw, so this one serves both targets.
#pragma once

#include "platform/automation.h"
#include "platform/com_ptr.h"
#include "platform/digits.h"
#include "platform/system_message.h"
#include "platform/unique_bstr.h"

#include <cstdint>
#include <string>

namespace comclass {

using ErrorText = std::basic_string<WCHAR>;

namespace Detail {

inline void AppendAscii(ErrorText& text, const char* ascii) {
    for (; *ascii != '\0'; ++ascii) {
        text.push_back(static_cast<WCHAR>(*ascii));
    }
}

} // namespace Detail

// What stands for a code the system has no text for: dispatch-defined codes by their
// number, everything else by its value.
inline ErrorText ReplacementMessageText(HRESULT code) {
    const auto bits = static_cast<std::uint32_t>(code);
    ErrorText text;
    if (bits >= 0x80040201u && bits <= 0x8004FFFFu) {
        Detail::AppendAscii(text, "IDispatch error #");
        knobset::platform::AppendDigits(text, static_cast<std::uint16_t>(bits - 0x200u),
                                        knobset::platform::Radix::Decimal);
    } else {
        Detail::AppendAscii(text, "Unknown error 0x");
        knobset::platform::AppendDigits(text, bits, knobset::platform::Radix::Hex);
    }
    return text;
}

inline ErrorText ErrorMessageText(HRESULT code) {
    ErrorText text = knobset::platform::SystemMessageText(static_cast<DWORD>(code));
    return text.empty() ? ReplacementMessageText(code) : text;
}

} // namespace comclass

class _com_error {
public:
    explicit _com_error(HRESULT result, knobset::platform::ComPtr<IErrorInfo> info = {}) noexcept
        : m_hresult(result), m_info(std::move(info)) {}

    HRESULT Error() const noexcept { return m_hresult; }
    // A reference of the caller's own; empty when the error came without information.
    knobset::platform::ComPtr<IErrorInfo> ErrorInfo() const noexcept { return m_info; }
    comclass::ErrorText ErrorMessage() const { return comclass::ErrorMessageText(m_hresult); }
    // Empty when there is no error information or it gives none.
    comclass::ErrorText Source() const {
        knobset::platform::UniqueBstr text;
        if (m_info) {
            m_info->GetSource(text.Put());
        }
        return comclass::ErrorText(knobset::platform::ViewOf(text.Get()));
    }
    comclass::ErrorText Description() const {
        knobset::platform::UniqueBstr text;
        if (m_info) {
            m_info->GetDescription(text.Put());
        }
        return comclass::ErrorText(knobset::platform::ViewOf(text.Get()));
    }

private:
    HRESULT m_hresult;
    knobset::platform::ComPtr<IErrorInfo> m_info;
};
