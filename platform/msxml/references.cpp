#include "references.h"

#include "utf.h"

#include "platform/digits.h"
#include "platform/utf8.h"

namespace knobset::msxml {

bool is_xml_character(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

namespace {

// The code point of "#123" or "#x7B", or 0 when it is not a valid character.
char32_t character_reference(std::string_view body) {
    const bool hex = body.size() > 1 && body[1] == 'x';
    const auto digits = body.substr(hex ? 2 : 1);
    if (digits.empty() || digits.size() > 8) {
        return 0;
    }
    using platform::Radix;
    const auto read = platform::ReadDigits(digits, hex ? Radix::Hex : Radix::Decimal);
    const auto value = static_cast<char32_t>(read.value_or(0));
    return is_xml_character(value) ? value : 0;
}

char predefined_entity(std::string_view name) {
    if (name == "lt") {
        return '<';
    }
    if (name == "gt") {
        return '>';
    }
    if (name == "amp") {
        return '&';
    }
    if (name == "apos") {
        return '\'';
    }
    if (name == "quot") {
        return '"';
    }
    return 0;
}

} // namespace

bool decode_references(std::string_view raw, std::string& decoded, ReferenceError& error) {
    std::size_t at = 0;
    while (at < raw.size()) {
        const auto ampersand = raw.find('&', at);
        decoded.append(raw.substr(at, ampersand - at));
        if (ampersand == std::string_view::npos) {
            break;
        }
        const auto semicolon = raw.find_first_of("; \t\r\n&<'\"", ampersand + 1);
        error.offset = ampersand;
        if (semicolon == std::string_view::npos || raw[semicolon] != ';' ||
            semicolon == ampersand + 1) {
            error.reason = u"A reference must be a name or a character number ending in ';'.";
            return false;
        }
        const auto body = raw.substr(ampersand + 1, semicolon - ampersand - 1);
        if (body[0] == '#') {
            const auto character = character_reference(body);
            if (character == 0) {
                error.reason = u"Invalid character reference.";
                return false;
            }
            unicode::encode_code_point(character, [&](char unit) { decoded.push_back(unit); });
        } else if (const char entity = predefined_entity(body)) {
            decoded += entity;
        } else {
            error.reason = u"Reference to undefined entity '" + to_utf16(body) + u"'.";
            return false;
        }
        at = semicolon + 1;
    }
    return true;
}

} // namespace knobset::msxml
