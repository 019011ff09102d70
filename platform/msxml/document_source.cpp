#include "document_source.h"

#include "parse_location.h"
#include "utf.h"

#include "platform/ascii_case.h"
#include "platform/digits.h"
#include "platform/utf8.h"

#include <cerrno>
#include <cstdio>
#include <memory>

namespace knobset::msxml {
namespace {

constexpr HRESULT resource_not_found = make_hresult(0x800C0005);
constexpr std::u16string_view invalid_character =
    u"An invalid character was found in text content.";

ParseFailure file_failure(HRESULT code, std::u16string reason) {
    ParseFailure failure;
    failure.code = code;
    failure.reason = std::move(reason);
    return failure;
}

using platform::EqualsIgnoringAsciiCase;
using platform::Radix;

// The encoding named by an XML declaration at the very start, or empty.
std::string_view declared_encoding(std::string_view bytes) {
    if (bytes.substr(0, 5) != "<?xml") {
        return {};
    }
    const auto end = bytes.find("?>");
    const auto declaration = bytes.substr(0, end);
    const auto at = declaration.find("encoding");
    if (at == std::string_view::npos) {
        return {};
    }
    auto rest = declaration.substr(at + 8);
    const auto quote = rest.find_first_of("'\"");
    if (quote == std::string_view::npos) {
        return {};
    }
    rest = rest.substr(quote + 1);
    return rest.substr(0, rest.find_first_of("'\""));
}

std::optional<std::string> from_utf16(std::string_view bytes, bool big_endian,
                                      ParseFailure& failure) {
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        const auto first = static_cast<unsigned char>(bytes[2 * i]);
        const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
        units[i] =
            static_cast<char16_t>(big_endian ? (first << 8) | second : (second << 8) | first);
    }
    auto text = utf8_document(units, failure);
    if (text && bytes.size() % 2 != 0) {
        // Half a code unit at the end: the file was cut or is not UTF-16.
        failure = failure_at(*text, text->size(), std::u16string(invalid_character));
        return std::nullopt;
    }
    return text;
}

std::string from_latin1(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto unit = static_cast<unsigned char>(byte);
        if (unit < 0x80) {
            text += byte;
        } else {
            text += static_cast<char>(0xC0 | (unit >> 6));
            text += static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    return text;
}

std::optional<std::string> decode_document_bytes(std::string_view bytes, ParseFailure& failure) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        return std::string(bytes.substr(3));
    }
    if (bytes.substr(0, 2) == "\xFF\xFE") {
        return from_utf16(bytes.substr(2), false, failure);
    }
    if (bytes.substr(0, 2) == "\xFE\xFF") {
        return from_utf16(bytes.substr(2), true, failure);
    }
    if (bytes.substr(0, 2) == std::string_view("<\0", 2)) {
        return from_utf16(bytes, false, failure);
    }
    if (bytes.substr(0, 2) == std::string_view("\0<", 2)) {
        return from_utf16(bytes, true, failure);
    }
    const auto encoding = declared_encoding(bytes);
    if (encoding.empty() || EqualsIgnoringAsciiCase(encoding, "utf-8") ||
        EqualsIgnoringAsciiCase(encoding, "us-ascii")) {
        return std::string(bytes);
    }
    if (EqualsIgnoringAsciiCase(encoding, "iso-8859-1") ||
        EqualsIgnoringAsciiCase(encoding, "latin1")) {
        return from_latin1(bytes);
    }
    failure = file_failure(E_FAIL, u"System does not support the specified encoding.");
    return std::nullopt;
}

} // namespace

std::optional<std::string> utf8_document(std::u16string_view units, ParseFailure& failure) {
    if (auto text = to_utf8(units)) {
        return text;
    }
    std::size_t valid = 0;
    unicode::encode_utf8(units, true, [&](char) { ++valid; });
    const auto text = unicode::utf8_from_utf16(units);
    failure = failure_at(text, valid, std::u16string(invalid_character));
    return std::nullopt;
}

std::optional<std::string> read_document_file(const std::string& path, ParseFailure& failure) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                               &std::fclose);
    if (!file) {
        failure = errno == EACCES ? file_failure(E_ACCESSDENIED, u"Access is denied.")
                                  : file_failure(resource_not_found,
                                                 u"The system cannot locate the object specified.");
        return std::nullopt;
    }
    std::string bytes;
    char chunk[65536];
    std::size_t read = 0;
    while ((read = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
        if (bytes.size() + read > max_document_bytes) {
            failure = file_failure(E_OUTOFMEMORY, u"The document is too large to load.");
            return std::nullopt;
        }
        bytes.append(chunk, read);
    }
    if (std::ferror(file.get())) {
        failure =
            file_failure(resource_not_found, u"The system cannot locate the object specified.");
        return std::nullopt;
    }
    return decode_document_bytes(bytes, failure);
}

std::string local_path(std::string_view location) {
    std::string path;
    if (EqualsIgnoringAsciiCase(location.substr(0, 7), "file://")) {
        location.remove_prefix(7);
        for (std::size_t i = 0; i < location.size(); ++i) {
            const auto escaped = location[i] == '%' && i + 2 < location.size()
                                     ? platform::ReadDigits(location.substr(i + 1, 2), Radix::Hex)
                                     : std::nullopt;
            if (escaped) {
                path += static_cast<char>(*escaped);
                i += 2;
            } else {
                path += location[i];
            }
        }
    } else {
        path = location;
    }
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
    return path;
}

} // namespace knobset::msxml
