// Where in a document a parse failed, as IXMLDOMParseError reports it.
#pragma once

#include "tree.h"

#include <string>
#include <string_view>

namespace knobset::msxml {

// The failure at byte offset of text (UTF-8, possibly ill-formed after offset): line,
// position in UTF-16 code units, and the text of the line.
ParseFailure failure_at(std::string_view text, std::size_t offset, std::u16string reason);

} // namespace knobset::msxml
