// A document given as UTF-16 (loadXML), written once as UTF-8 into a buffer of the
// parser's own memory, which the parser then reads in place and the tree keeps.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace knobset::msxml {

struct ParserMemoryRelease {
    void operator()(char* buffer) const noexcept;
};

struct ParserBuffer {
    std::unique_ptr<char, ParserMemoryRelease> data;
    std::size_t size = 0;
    // Whether the text holds an '&': without one, no value has a reference to replace.
    bool has_ampersand = false;
};

// Empty when the text holds a character XML does not allow, or a lone surrogate: the
// caller then takes the way that says where. Throws std::bad_alloc when memory runs out.
ParserBuffer utf8_parser_buffer(std::u16string_view units);

} // namespace knobset::msxml
