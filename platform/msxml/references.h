// Character references and the five predefined entities. No other entity is ever
// expanded: a document that refers to one fails to load, so no declaration in a DTD
// can make a document grow (or fetch anything) while it is read.
#pragma once

#include <string>
#include <string_view>

namespace knobset::msxml {

struct ReferenceError {
    std::size_t offset = 0; // of the '&' in the raw text
    std::u16string reason;
};

// Whether XML allows the character in a document (a literal or a reference).
bool is_xml_character(char32_t c);

// Appends raw text to decoded with every reference replaced; false at the first bad one.
bool decode_references(std::string_view raw, std::string& decoded, ReferenceError& error);

} // namespace knobset::msxml
