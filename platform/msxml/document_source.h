// Turns what load and loadXML are given into the UTF-8 text the parser reads.
#pragma once

#include "tree.h"

#include <optional>
#include <string>
#include <string_view>

namespace knobset::msxml {

// Larger inputs are refused rather than parsed, so memory stays bounded.
inline constexpr std::size_t max_document_bytes = 64u << 20;

// The bytes of a file in any encoding the DOM reads (UTF-8, UTF-16 with a byte-order
// mark, ISO-8859-1 by declaration), as UTF-8; null with the failure filled in.
std::optional<std::string> read_document_file(const std::string& path, ParseFailure& failure);

// UTF-16 text as UTF-8; null with the failure at the first lone surrogate.
std::optional<std::string> utf8_document(std::u16string_view units, ParseFailure& failure);

// A path as load accepts it: a file URL or a path with either separator.
std::string local_path(std::string_view location);

} // namespace knobset::msxml
