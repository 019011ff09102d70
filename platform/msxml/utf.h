// Text crosses between pugixml (UTF-8) and the DOM's interfaces (UTF-16 BSTRs).
#pragma once

#include "platform/automation.h"

#include <optional>
#include <string>
#include <string_view>

namespace knobset::msxml {

// Null when the text holds a lone surrogate.
std::optional<std::string> to_utf8(std::u16string_view text);
// Each ill-formed sequence of UTF-8 becomes U+FFFD (in every function below).
std::u16string to_utf16(std::string_view text);
// A new BSTR for the caller; E_OUTOFMEMORY when it cannot be allocated.
HRESULT to_bstr(std::string_view text, BSTR* out);
HRESULT to_bstr(std::u16string_view text, BSTR* out);
// The same for pugixml's NUL-terminated text.
HRESULT to_bstr(const char* text, BSTR* out);

// Length in UTF-16 code units of UTF-8 text.
std::size_t utf16_length(std::string_view text);

// Whether UTF-8 text and UTF-16 text hold the same characters.
bool equals_utf16(std::string_view utf8, std::u16string_view utf16);
// The same for a NUL-terminated name, compared as it is walked (no length first).
bool equals_utf16(const char* utf8, std::u16string_view utf16);

} // namespace knobset::msxml
