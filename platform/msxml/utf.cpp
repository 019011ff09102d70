// Past a leading run of ASCII, every conversion goes through the platform's one UTF-8
// walker: the pass that counts the code units of a result and the pass that writes
// them are the same walk, and the writer is bounded by the count besides.
#include "utf.h"

#include "platform/unique_bstr.h"
#include "platform/utf8.h"

#include <algorithm>

namespace knobset::msxml {
namespace {

// Bytes before the first that is not ASCII: they stand for themselves, and most names
// and texts are nothing else.
std::size_t ascii_prefix(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80) {
        ++at;
    }
    return at;
}

// Writes at most capacity code units of text to out; answers how many it wrote.
std::size_t decode_into(std::string_view text, char16_t* out, std::size_t capacity) {
    std::size_t written = std::min(ascii_prefix(text), capacity);
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(written), out);
    unicode::decode_utf8(text.substr(written), false, [&](char16_t unit) {
        if (written < capacity) {
            out[written++] = unit;
        }
    });
    return written;
}

// Widens each byte to a code unit and answers whether all were ASCII: for most texts
// this one pass is the whole conversion.
bool widen_ascii(std::string_view text, char16_t* out) {
    unsigned char bits = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        bits |= byte;
        out[at] = byte;
    }
    return bits < 0x80;
}

} // namespace

std::optional<std::string> to_utf8(std::u16string_view text) {
    return unicode::strict_utf8_from_utf16(text);
}

std::u16string to_utf16(std::string_view text) {
    std::u16string result(utf16_length(text), u'\0');
    result.resize(decode_into(text, result.data(), result.size()));
    return result;
}

HRESULT to_bstr(std::string_view text, BSTR* out) {
    // Most texts are ASCII: the BSTR of one unit per byte is then the result.
    platform::UniqueBstr result(SysAllocStringLen(nullptr, static_cast<UINT>(text.size())));
    if (!result) {
        return E_OUTOFMEMORY;
    }
    if (!widen_ascii(text, result.Get())) {
        const auto length = utf16_length(text);
        result.Reset(SysAllocStringLen(nullptr, static_cast<UINT>(length)));
        if (!result) {
            return E_OUTOFMEMORY;
        }
        result.Get()[decode_into(text, result.Get(), length)] = u'\0';
    }
    *out = result.Detach();
    return S_OK;
}

HRESULT to_bstr(const char* text, BSTR* out) {
    return to_bstr(std::string_view(text), out);
}

HRESULT to_bstr(std::u16string_view text, BSTR* out) {
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

std::size_t utf16_length(std::string_view text) {
    std::size_t length = ascii_prefix(text);
    unicode::decode_utf8(text.substr(length), false, [&](char16_t) { ++length; });
    return length;
}

bool equals_utf16(std::string_view utf8, std::u16string_view utf16) {
    if (utf16.size() > utf8.size()) {
        return false; // every code unit takes at least one byte
    }
    if (utf16.size() == utf8.size()) {
        // Equal only if both are ASCII: compared unit for unit, no decoding.
        for (std::size_t i = 0; i < utf8.size(); ++i) {
            const auto byte = static_cast<unsigned char>(utf8[i]);
            if (byte >= 0x80) {
                break;
            }
            if (utf16[i] != byte) {
                return false;
            }
            if (i + 1 == utf8.size()) {
                return true;
            }
        }
    }
    std::size_t at = 0;
    bool same = true;
    unicode::decode_utf8(utf8, false, [&](char16_t unit) {
        same = same && at < utf16.size() && utf16[at] == unit;
        ++at;
    });
    return same && at == utf16.size();
}

bool equals_utf16(const char* utf8, std::u16string_view utf16) {
    for (std::size_t at = 0;; ++at) {
        const auto byte = static_cast<unsigned char>(utf8[at]);
        if (byte == 0) {
            return at == utf16.size();
        }
        if (byte >= 0x80) {
            return equals_utf16(std::string_view(utf8 + at), utf16.substr(at));
        }
        if (at == utf16.size() || utf16[at] != byte) {
            return false;
        }
    }
}

} // namespace knobset::msxml
