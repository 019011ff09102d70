#include "utf8.h"

namespace knobset::tool {

void append_utf8(std::string& out, char32_t code_point) {
    unicode::encode_code_point(code_point, [&](char unit) { out.push_back(unit); });
}

std::string to_utf8(WideView text) {
    std::string out;
    out.reserve(text.size());
    unicode::encode_utf8(text, false, [&](char unit) { out.push_back(unit); });
    return out;
}

Wide from_utf8(std::string_view text) {
    Wide out;
    out.reserve(text.size());
    unicode::decode_utf8(text, unicode::IllFormed::replace_each_byte,
                         [&](char16_t unit) { out.push_back(static_cast<WCHAR>(unit)); });
    return out;
}

} // namespace knobset::tool
