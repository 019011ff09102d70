#include "comclass/registry_script.h"

#include "platform/ascii_case.h"
#include "platform/digits.h"
#include "platform/registry.h"

#include <array>
#include <limits>

namespace comclass {

HRESULT ScriptSyntaxError() noexcept {
    return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
}
HRESULT ScriptUnknownReplacement() noexcept {
    return HRESULT_FROM_WIN32(ERROR_ENVVAR_NOT_FOUND);
}
HRESULT ScriptUnknownRoot() noexcept {
    return HRESULT_FROM_WIN32(ERROR_BADKEY);
}
HRESULT ScriptBadData() noexcept {
    return DISP_E_TYPEMISMATCH;
}

namespace {

using knobset::platform::AsciiUpper;
using knobset::platform::Radix;
using knobset::platform::ReadDigits;

bool isSpace(WCHAR c) noexcept {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

struct Token {
    Text text;
    bool quoted = false;

    bool is(TextView word) const noexcept { return !quoted && text == word; }
    bool isKeyword(TextView word) const noexcept {
        return !quoted && knobset::platform::EqualsIgnoringAsciiCase(word, text);
    }
};

HRESULT tokenize(TextView script, std::vector<Token>& tokens) {
    size_t i = 0;
    while (i < script.size()) {
        if (isSpace(script[i])) {
            ++i;
            continue;
        }
        Token token;
        if (script[i] == '\'') {
            token.quoted = true;
            ++i;
            for (;;) {
                if (i == script.size()) {
                    return ScriptSyntaxError(); // no closing quote
                }
                if (script[i] == '\'') {
                    if (i + 1 < script.size() && script[i + 1] == '\'') {
                        token.text.push_back('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                token.text.push_back(script[i++]);
            }
            if (i < script.size() && !isSpace(script[i])) {
                return ScriptSyntaxError(); // text glued to a quoted word
            }
        } else {
            while (i < script.size() && !isSpace(script[i])) {
                token.text.push_back(script[i++]);
            }
        }
        tokens.push_back(std::move(token));
    }
    return S_OK;
}

HRESULT expand(TextView raw, const Replacements& replacements, Text& expanded) {
    expanded.clear();
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%') {
            expanded.push_back(raw[i]);
            continue;
        }
        const size_t end = raw.find('%', i + 1);
        if (end == TextView::npos) {
            return ScriptSyntaxError();
        }
        const TextView name = raw.substr(i + 1, end - i - 1);
        if (name.empty()) {
            expanded.push_back('%');
        } else {
            const auto found = replacements.find(name);
            if (found == replacements.end()) {
                return ScriptUnknownReplacement();
            }
            expanded += found->second;
        }
        i = end;
    }
    return S_OK;
}

std::optional<HKEY> rootKey(const Token& token) {
    struct Root {
        const WCHAR* shortName;
        const WCHAR* longName;
        HKEY key;
    };
    const std::array<Root, 4> roots{{
        {OLESTR("HKCR"), OLESTR("HKEY_CLASSES_ROOT"), HKEY_CLASSES_ROOT},
        {OLESTR("HKCU"), OLESTR("HKEY_CURRENT_USER"), HKEY_CURRENT_USER},
        {OLESTR("HKLM"), OLESTR("HKEY_LOCAL_MACHINE"), HKEY_LOCAL_MACHINE},
        {OLESTR("HKU"), OLESTR("HKEY_USERS"), HKEY_USERS},
    }};
    for (const Root& root : roots) {
        if (token.isKeyword(root.shortName) || token.isKeyword(root.longName)) {
            return root.key;
        }
    }
    return std::nullopt;
}

std::optional<DWORD> readNumber(TextView text) {
    Radix radix = Radix::Decimal;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        radix = Radix::Hex;
        text.remove_prefix(2);
    }
    const auto value = ReadDigits(text, radix);
    if (!value || *value > std::numeric_limits<DWORD>::max()) {
        return std::nullopt;
    }
    return static_cast<DWORD>(*value);
}

std::optional<std::vector<BYTE>> readBytes(TextView text) {
    if (text.size() % 2 != 0) {
        return std::nullopt;
    }
    std::vector<BYTE> bytes;
    for (size_t i = 0; i < text.size(); i += 2) {
        const auto pair = ReadDigits(text.substr(i, 2), Radix::Hex);
        if (!pair) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<BYTE>(*pair));
    }
    return bytes;
}

// Keys nest no deeper in a script than the registry lets them; the parser's recursion
// is bounded by it.
constexpr size_t kMaxKeyDepth = 512;

class Parser {
public:
    Parser(std::vector<Token> tokens, const Replacements& replacements)
        : m_tokens(std::move(tokens)), m_replacements(replacements) {}

    HRESULT parse(std::vector<ScriptRoot>& roots) {
        while (!atEnd()) {
            ScriptRoot root;
            const auto key = rootKey(next());
            if (!key) {
                return ScriptUnknownRoot();
            }
            root.root = *key;
            if (HRESULT hr = parseBlock(root.keys, 1); FAILED(hr)) {
                return hr;
            }
            roots.push_back(std::move(root));
        }
        return S_OK;
    }

private:
    bool atEnd() const noexcept { return m_position == m_tokens.size(); }
    const Token& peek() const noexcept { return m_tokens[m_position]; }
    const Token& next() noexcept { return m_tokens[m_position++]; }
    bool nextIs(TextView word) const noexcept { return !atEnd() && peek().is(word); }

    // '{' key* '}', the keys at depth levels below the root
    HRESULT parseBlock(std::vector<ScriptKey>& keys, size_t depth) {
        if (!nextIs(OLESTR("{")) || depth > kMaxKeyDepth) {
            return ScriptSyntaxError();
        }
        ++m_position;
        while (!nextIs(OLESTR("}"))) {
            if (atEnd()) {
                return ScriptSyntaxError();
            }
            ScriptKey key;
            if (HRESULT hr = parseKey(key, depth); FAILED(hr)) {
                return hr;
            }
            keys.push_back(std::move(key));
        }
        ++m_position;
        return S_OK;
    }

    HRESULT parseKey(ScriptKey& key, size_t depth) {
        const Token& first = peek();
        if (first.isKeyword(OLESTR("val"))) {
            key.kind = ScriptKey::Kind::Value;
            ++m_position;
        } else if (first.isKeyword(OLESTR("Delete"))) {
            key.kind = ScriptKey::Kind::Delete;
            ++m_position;
        } else if (first.isKeyword(OLESTR("NoRemove"))) {
            key.removal = ScriptKey::Removal::NoRemove;
            ++m_position;
        } else if (first.isKeyword(OLESTR("ForceRemove"))) {
            key.removal = ScriptKey::Removal::ForceRemove;
            ++m_position;
        }
        if (HRESULT hr = parseName(key.name); FAILED(hr)) {
            return hr;
        }
        if (key.kind == ScriptKey::Kind::Delete) {
            return S_OK;
        }
        if (nextIs(OLESTR("="))) {
            ++m_position;
            ScriptData data;
            if (HRESULT hr = parseData(data); FAILED(hr)) {
                return hr;
            }
            key.data = std::move(data);
        } else if (key.kind == ScriptKey::Kind::Value) {
            return ScriptSyntaxError(); // a named value needs its data
        }
        if (key.kind == ScriptKey::Kind::Key && nextIs(OLESTR("{"))) {
            return parseBlock(key.subkeys, depth + 1);
        }
        return S_OK;
    }

    HRESULT parseName(Text& name) {
        if (atEnd() || isStructural(peek())) {
            return ScriptSyntaxError();
        }
        if (HRESULT hr = expand(next().text, m_replacements, name); FAILED(hr)) {
            return hr;
        }
        return name.empty() ? ScriptSyntaxError() : S_OK;
    }

    HRESULT parseData(ScriptData& data) {
        if (atEnd() || peek().quoted) {
            return ScriptSyntaxError();
        }
        const Token& type = next();
        if (atEnd() || isStructural(peek())) {
            return ScriptSyntaxError();
        }
        Text text;
        if (HRESULT hr = expand(next().text, m_replacements, text); FAILED(hr)) {
            return hr;
        }
        if (type.isKeyword(OLESTR("s"))) {
            data.type = REG_SZ;
            const auto* begin = reinterpret_cast<const BYTE*>(text.c_str());
            data.bytes.assign(begin, begin + (text.size() + 1) * sizeof(WCHAR));
        } else if (type.isKeyword(OLESTR("d"))) {
            const auto number = readNumber(text);
            if (!number) {
                return ScriptBadData();
            }
            data.type = REG_DWORD;
            const auto* begin = reinterpret_cast<const BYTE*>(&*number);
            data.bytes.assign(begin, begin + sizeof(DWORD));
        } else if (type.isKeyword(OLESTR("b"))) {
            auto bytes = readBytes(text);
            if (!bytes) {
                return ScriptBadData();
            }
            data.type = REG_BINARY;
            data.bytes = std::move(*bytes);
        } else {
            return ScriptSyntaxError();
        }
        return S_OK;
    }

    static bool isStructural(const Token& token) noexcept {
        return token.is(OLESTR("{")) || token.is(OLESTR("}")) || token.is(OLESTR("="));
    }

    std::vector<Token> m_tokens;
    const Replacements& m_replacements;
    size_t m_position = 0;
};

} // namespace

bool ReplacementLess::operator()(TextView a, TextView b) const noexcept {
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < common; ++i) {
        const WCHAR x = AsciiUpper(a[i]);
        const WCHAR y = AsciiUpper(b[i]);
        if (x != y) {
            return x < y;
        }
    }
    return a.size() < b.size();
}

HRESULT ParseRegistryScript(TextView script, const Replacements& replacements,
                            std::vector<ScriptRoot>& roots) {
    roots.clear();
    std::vector<Token> tokens;
    if (HRESULT hr = tokenize(script, tokens); FAILED(hr)) {
        return hr;
    }
    HRESULT hr = Parser(std::move(tokens), replacements).parse(roots);
    if (FAILED(hr)) {
        roots.clear();
    }
    return hr;
}

} // namespace comclass
