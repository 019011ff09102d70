// UTF-8 at the edges of the tool (arguments, output), UTF-16 inside (BSTRs, paths).
#pragma once

#include "platform/types.h"
#include "platform/utf8.h"

#include <string>
#include <string_view>

namespace knobset::tool {

using Wide = std::basic_string<WCHAR>;
using WideView = std::basic_string_view<WCHAR>;

using unicode::CodePoint;
using unicode::next_code_point;

void append_utf8(std::string& out, char32_t code_point);

// Lone surrogates become U+FFFD.
std::string to_utf8(WideView text);
// Each byte of an ill-formed sequence becomes one U+FFFD.
Wide from_utf8(std::string_view text);

} // namespace knobset::tool
