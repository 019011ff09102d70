#include "reg_text.h"

#include "platform/registry.h"
#include "platform/utf8.h"

#include <algorithm>
#include <charconv>

namespace knobset::registry {

namespace {

constexpr std::string_view header = "Windows Registry Editor Version 5.00";
constexpr std::size_t hex_line_width = 76;

bool is_storable_string(std::u16string_view text) {
    return std::ranges::none_of(text, [](char16_t c) { return c < 0x20; }) &&
           unicode::strict_utf8_from_utf16(text).has_value();
}

// A REG_SZ written as "text" must read back as the very same bytes.
std::optional<std::u16string> as_plain_string(const Value& value) {
    const auto& data = value.data;
    if (value.type != REG_SZ || data.size() < 2 || data.size() % 2 != 0 ||
        data[data.size() - 1] != 0 || data[data.size() - 2] != 0) {
        return std::nullopt;
    }
    std::u16string text(data.size() / 2 - 1, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    }
    if (!is_storable_string(text)) {
        return std::nullopt;
    }
    return text;
}

void append_quoted(std::string& out, std::u16string_view text) {
    out += '"';
    const std::string bytes = unicode::strict_utf8_from_utf16(text).value_or(std::string());
    for (char c : bytes) {
        if (c == '\\' || c == '"') {
            out += '\\';
        }
        out += c;
    }
    out += '"';
}

void append_hex(std::string& out, std::size_t value, int width) {
    char digits[16];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, value, 16);
    (void)error;
    out.append(width - std::min<std::ptrdiff_t>(width, end - digits), '0');
    out.append(digits, end);
}

void append_value(std::string& out, const Value& value) {
    const std::size_t lineStart = out.size();
    if (value.name.empty()) {
        out += '@';
    } else {
        append_quoted(out, value.name);
    }
    out += '=';
    if (const auto text = as_plain_string(value)) {
        append_quoted(out, *text);
    } else if (value.type == REG_DWORD && value.data.size() == 4) {
        out += "dword:";
        const auto& d = value.data;
        append_hex(out, d[0] | (d[1] << 8) | (d[2] << 16) | (static_cast<DWORD>(d[3]) << 24), 8);
    } else {
        if (value.type == REG_BINARY) {
            out += "hex:";
        } else {
            out += "hex(";
            append_hex(out, value.type, 1);
            out += "):";
        }
        std::size_t column = out.size() - lineStart;
        for (std::size_t i = 0; i < value.data.size(); ++i) {
            if (i > 0) {
                out += ',';
                ++column;
                if (column > hex_line_width) {
                    out += "\\\n  ";
                    column = 2;
                }
            }
            append_hex(out, value.data[i], 2);
            column += 2;
        }
    }
    out += '\n';
}

void append_key(std::string& out, const Key& key, std::string& path, bool isRoot) {
    if (!isRoot || !key.values().empty()) {
        out += '[';
        out += path;
        out += "]\n";
        for (const auto& value : key.values()) {
            append_value(out, value);
        }
        out += '\n';
    }
    for (const auto& [folded, subkey] : key.subkeys()) {
        const std::size_t length = path.size();
        path += '\\';
        path += *unicode::strict_utf8_from_utf16(subkey.name());
        append_key(out, subkey, path, false);
        path.resize(length);
    }
}

class Parser {
public:
    Parser(std::string_view text, Tree& tree) : rest_(text), tree_(tree) {}

    std::optional<TextFault> run() {
        if (rest_.starts_with("\xEF\xBB\xBF")) {
            rest_.remove_prefix(3);
        }
        if (!next_line() || line_ != header) {
            return fault("missing header line");
        }
        while (next_line()) {
            if (auto problem = parse_line()) {
                return fault(std::move(*problem));
            }
        }
        return std::nullopt;
    }

private:
    bool next_line() {
        if (rest_.empty()) {
            return false;
        }
        const auto end = rest_.find('\n');
        line_ = rest_.substr(0, end);
        rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
        if (line_.ends_with('\r')) {
            line_.remove_suffix(1);
        }
        ++lineNumber_;
        return true;
    }

    TextFault fault(std::string reason) const { return TextFault{lineNumber_, std::move(reason)}; }

    std::optional<std::string> parse_line() {
        const auto first = line_.find_first_not_of(" \t");
        if (first == std::string_view::npos || line_[first] == ';') {
            return std::nullopt;
        }
        if (line_.starts_with('[')) {
            return parse_section();
        }
        if (line_.starts_with('@') || line_.starts_with('"')) {
            return parse_value();
        }
        return "expected a [key] or a value";
    }

    std::optional<std::string> parse_section() {
        if (!line_.ends_with(']')) {
            return "missing ] after key";
        }
        std::string_view path = line_.substr(1, line_.size() - 2);
        if (path.starts_with('-')) {
            return "key deletion has no place in the store";
        }
        const auto decoded = unicode::strict_utf16_from_utf8(path);
        if (!decoded) {
            return "not valid UTF-8";
        }
        std::u16string_view rest = *decoded;
        const auto root = root_from_name(rest.substr(0, rest.find(u'\\')));
        if (!root) {
            return "unknown root key";
        }
        key_ = &tree_.roots[*root];
        std::size_t depth = 0;
        for (auto separator = rest.find(u'\\'); separator != std::u16string_view::npos;
             separator = rest.find(u'\\')) {
            rest.remove_prefix(separator + 1);
            const auto part = rest.substr(0, rest.find(u'\\'));
            if (part.empty() || !is_storable_name(part)) {
                return "bad key name";
            }
            if (++depth > max_key_depth) {
                return "key nested too deep";
            }
            key_ = &key_->add_subkey(part);
        }
        return std::nullopt;
    }

    std::optional<std::string> parse_value() {
        if (key_ == nullptr) {
            return "value outside any [key]";
        }
        std::string_view rest = line_;
        std::u16string name;
        if (rest.starts_with('@')) {
            rest.remove_prefix(1);
        } else if (auto problem = parse_quoted(rest, name)) {
            return problem;
        } else if (name.empty()) {
            return "the default value is written @";
        }
        if (!rest.starts_with('=')) {
            return "expected = after the value name";
        }
        rest.remove_prefix(1);
        DWORD type = REG_SZ;
        std::vector<BYTE> data;
        if (rest.starts_with('"')) {
            std::u16string text;
            if (auto problem = parse_quoted(rest, text)) {
                return problem;
            }
            if (!rest.empty()) {
                return "unexpected text after the string";
            }
            for (char16_t c : text) {
                data.push_back(static_cast<BYTE>(c & 0xFF));
                data.push_back(static_cast<BYTE>(c >> 8));
            }
            data.insert(data.end(), {0, 0});
        } else if (rest.starts_with("dword:")) {
            rest.remove_prefix(6);
            DWORD number = 0;
            const auto [end, error] =
                std::from_chars(rest.data(), rest.data() + rest.size(), number, 16);
            if (error != std::errc{} || end != rest.data() + rest.size() || rest.size() > 8) {
                return "bad dword";
            }
            type = REG_DWORD;
            data = {static_cast<BYTE>(number), static_cast<BYTE>(number >> 8),
                    static_cast<BYTE>(number >> 16), static_cast<BYTE>(number >> 24)};
        } else if (rest.starts_with("hex")) {
            if (auto problem = parse_hex(rest, type, data)) {
                return problem;
            }
        } else if (rest == "-") {
            return "value deletion has no place in the store";
        } else {
            return "unknown kind of data";
        }
        key_->set_value(name, type, std::move(data));
        return std::nullopt;
    }

    static std::optional<std::string> parse_quoted(std::string_view& rest, std::u16string& out) {
        std::string bytes;
        std::size_t i = 1;
        for (;; ++i) {
            if (i >= rest.size()) {
                return "unterminated string";
            }
            if (rest[i] == '"') {
                break;
            }
            if (rest[i] == '\\') {
                if (++i >= rest.size() || (rest[i] != '\\' && rest[i] != '"')) {
                    return "bad escape in string";
                }
            }
            bytes += rest[i];
        }
        rest.remove_prefix(i + 1);
        const auto decoded = unicode::strict_utf16_from_utf8(bytes);
        if (!decoded) {
            return "not valid UTF-8";
        }
        out = *decoded;
        return std::nullopt;
    }

    std::optional<std::string> parse_hex(std::string_view rest, DWORD& type,
                                         std::vector<BYTE>& data) {
        rest.remove_prefix(3);
        type = REG_BINARY;
        if (rest.starts_with('(')) {
            const auto close = rest.find(')');
            const auto digits = rest.substr(1, close == std::string_view::npos ? 0 : close - 1);
            const auto [end, error] =
                std::from_chars(digits.data(), digits.data() + digits.size(), type, 16);
            if (digits.empty() || digits.size() > 8 || error != std::errc{} ||
                end != digits.data() + digits.size()) {
                return "bad hex type";
            }
            rest.remove_prefix(close + 1);
        }
        if (!rest.starts_with(':')) {
            return "expected : after hex";
        }
        rest.remove_prefix(1);
        for (;;) {
            const bool continues = rest.ends_with('\\');
            if (continues) {
                rest.remove_suffix(1);
            }
            while (!rest.empty()) {
                if (rest.size() < 2) {
                    return "bad hex data";
                }
                BYTE byte = 0;
                const auto [end, error] = std::from_chars(rest.data(), rest.data() + 2, byte, 16);
                if (error != std::errc{} || end != rest.data() + 2) {
                    return "bad hex data";
                }
                data.push_back(byte);
                rest.remove_prefix(2);
                if (rest.starts_with(',')) {
                    rest.remove_prefix(1);
                } else if (!rest.empty()) {
                    return "bad hex data";
                }
            }
            if (!continues) {
                return std::nullopt;
            }
            if (!next_line()) {
                return "hex data ends after \\";
            }
            rest = line_;
            rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(" \t")));
        }
    }

    std::string_view rest_;
    std::string_view line_;
    unsigned lineNumber_ = 0;
    Tree& tree_;
    Key* key_ = nullptr;
};

} // namespace

bool is_storable_name(std::u16string_view name) {
    return is_storable_string(name);
}

std::optional<TextFault> parse_registry_text(std::string_view text, Tree& tree) {
    return Parser(text, tree).run();
}

std::string format_registry_text(const Tree& tree) {
    std::string out(header);
    out += "\n\n";
    for (const auto& root : tree.roots) {
        std::string path = *unicode::strict_utf8_from_utf16(root.name());
        append_key(out, root, path, true);
    }
    return out;
}

} // namespace knobset::registry
