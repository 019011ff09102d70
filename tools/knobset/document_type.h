// Finds a document type declaration in a document's bytes. The tool reads no DTD: what
// DOMs take from one (entity values, attribute defaults) differs between them, and the
// same file must give the same answer on every target.
#pragma once

#include "platform/types.h"

#include <optional>
#include <string_view>

namespace knobset::tool {

struct TextPosition {
    LONG line; // from 1
    LONG column;
};

// Where "<!DOCTYPE" starts, when it stands in the prolog (after the XML declaration,
// comments, processing instructions and blanks, before the root element). The bytes are
// UTF-8, UTF-16 (by byte-order mark or by a first '<'), or any encoding that keeps ASCII.
std::optional<TextPosition> document_type_declaration(std::string_view bytes);

} // namespace knobset::tool
