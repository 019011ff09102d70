#include "script.h"

#include "rc_error.h"
#include "rc_lexer.h"
#include "version_block.h"

#include "platform/ascii_case.h"
#include "platform/utf8.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

namespace knobset::rc {

namespace {

constexpr std::uint16_t rt_string = 6;
constexpr std::uint16_t rt_rcdata = 10;
constexpr std::uint16_t rt_version = 16;

// Names the version statements may use instead of numbers.
const std::map<std::string, std::uint32_t, std::less<>> version_names{
    {"VS_FFI_FILEFLAGSMASK", 0x3F},
    {"VS_FF_DEBUG", 0x1},
    {"VS_FF_PRERELEASE", 0x2},
    {"VS_FF_PATCHED", 0x4},
    {"VS_FF_PRIVATEBUILD", 0x8},
    {"VS_FF_SPECIALBUILD", 0x20},
    {"VOS_UNKNOWN", 0x0},
    {"VOS_NT", 0x40000},
    {"VOS__WINDOWS32", 0x4},
    {"VOS_NT_WINDOWS32", 0x40004},
    {"VFT_UNKNOWN", 0},
    {"VFT_APP", 1},
    {"VFT_DLL", 2},
    {"VFT_STATIC_LIB", 7},
    {"VFT2_UNKNOWN", 0},
};

// Memory options of old scripts; they mean nothing here.
bool is_memory_option(const std::string& word) {
    return word == "DISCARDABLE" || word == "PRELOAD" || word == "LOADONCALL" ||
           word == "MOVEABLE" || word == "FIXED" || word == "PURE" || word == "IMPURE";
}

class Parser {
public:
    Parser(std::string_view source, const std::filesystem::path& folder)
        : lexer_(source), folder_(folder) {
        advance();
    }

    Script run() {
        while (token_.kind != Token::Kind::end) {
            statement();
        }
        return std::move(script_);
    }

private:
    void advance() { token_ = lexer_.next(); }

    [[noreturn]] void fail(const std::string& message) const {
        throw RcError(token_.line, message);
    }

    bool is_word(std::string_view word) const {
        return token_.kind == Token::Kind::word && token_.text == word;
    }
    bool at_open() const { return token_.kind == Token::Kind::open || is_word("BEGIN"); }
    bool at_close() const { return token_.kind == Token::Kind::close || is_word("END"); }

    void expect_open() {
        if (!at_open()) {
            fail("expected BEGIN or {");
        }
        advance();
    }

    std::uint32_t number() {
        if (token_.kind != Token::Kind::number) {
            fail("expected a number");
        }
        const std::uint32_t value = token_.number;
        advance();
        return value;
    }

    std::uint16_t small_number(const char* what) {
        const std::uint32_t value = number();
        if (value > 0xFFFF) {
            fail(std::string(what) + " above 65535");
        }
        return static_cast<std::uint16_t>(value);
    }

    std::string text() {
        if (token_.kind != Token::Kind::text) {
            fail("expected a quoted text");
        }
        std::string value = std::move(token_.text);
        advance();
        return value;
    }

    void skip_comma() {
        if (token_.kind == Token::Kind::comma) {
            advance();
        }
    }

    void statement() {
        if (is_word("STRINGTABLE")) {
            advance();
            string_table();
        } else if (is_word("LANGUAGE")) {
            advance();
            number();
            if (token_.kind != Token::Kind::comma) {
                fail("expected , in LANGUAGE");
            }
            advance();
            number();
        } else if (token_.kind == Token::Kind::number) {
            const std::uint16_t name = small_number("resource number");
            if (is_word("VERSIONINFO")) {
                advance();
                version(name);
            } else if (token_.kind == Token::Kind::word) {
                std::string type = token_.text;
                advance();
                file_resource(name, type);
            } else {
                fail("expected a resource type after the number");
            }
        } else if (token_.kind == Token::Kind::word) {
            fail("resources are named by numbers here, not '" + token_.text + "'");
        } else {
            fail("expected a resource");
        }
    }

    void add(Resource resource, unsigned line) {
        const auto same = [&](const Resource& other) {
            return other.typeText == resource.typeText && other.typeNumber == resource.typeNumber &&
                   other.nameNumber == resource.nameNumber;
        };
        if (std::ranges::any_of(script_.resources, same)) {
            throw RcError(line, "resource defined twice");
        }
        script_.resources.push_back(std::move(resource));
    }

    void file_resource(std::uint16_t name, const std::string& type) {
        const unsigned line = token_.line;
        while (token_.kind == Token::Kind::word && is_memory_option(token_.text)) {
            advance();
        }
        const std::filesystem::path path = folder_ / text();
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            throw RcError(line, "cannot read " + path.string());
        }
        Resource resource;
        if (type == "RCDATA") {
            resource.typeNumber = rt_rcdata;
        } else {
            std::string upper = type;
            std::ranges::transform(upper, upper.begin(), platform::AsciiUpper<char>);
            resource.typeText = widen(upper, line);
        }
        resource.nameNumber = name;
        resource.data.assign(std::istreambuf_iterator<char>(in), {});
        script_.inputs.push_back(path);
        add(std::move(resource), line);
    }

    void string_table() {
        while (token_.kind == Token::Kind::word && is_memory_option(token_.text)) {
            advance();
        }
        expect_open();
        std::map<std::uint16_t, std::u16string> strings;
        while (!at_close()) {
            const unsigned line = token_.line;
            const std::uint16_t id = small_number("string number");
            skip_comma();
            std::u16string value = widen(text(), line);
            if (!strings.emplace(id, std::move(value)).second) {
                throw RcError(line, "string defined twice");
            }
        }
        const unsigned line = token_.line;
        advance();
        // Blocks of sixteen: block (id / 16) + 1, each string as a length and its text.
        std::map<std::uint16_t, std::array<const std::u16string*, 16>> blocks;
        for (const auto& [id, value] : strings) {
            blocks[static_cast<std::uint16_t>((id >> 4) + 1)][id & 15] = &value;
        }
        for (const auto& [block, entries] : blocks) {
            Resource resource;
            resource.typeNumber = rt_string;
            resource.nameNumber = block;
            for (const std::u16string* entry : entries) {
                const std::size_t length = entry == nullptr ? 0 : entry->size();
                resource.data.push_back(static_cast<std::uint8_t>(length));
                resource.data.push_back(static_cast<std::uint8_t>(length >> 8));
                for (std::size_t i = 0; i < length; ++i) {
                    resource.data.push_back(static_cast<std::uint8_t>((*entry)[i]));
                    resource.data.push_back(static_cast<std::uint8_t>((*entry)[i] >> 8));
                }
            }
            add(std::move(resource), line);
        }
    }

    std::uint32_t flags_expression() {
        std::uint32_t value = 0;
        for (;;) {
            if (token_.kind == Token::Kind::word) {
                const auto known = version_names.find(token_.text);
                if (known == version_names.end()) {
                    fail("unknown name '" + token_.text + "'; use a number");
                }
                value |= known->second;
                advance();
            } else {
                value |= number();
            }
            if (token_.kind != Token::Kind::bar) {
                return value;
            }
            advance();
        }
    }

    std::array<std::uint16_t, 4> version_number() {
        std::array<std::uint16_t, 4> parts{};
        for (std::size_t i = 0; i < parts.size(); ++i) {
            parts[i] = small_number("version part");
            if (token_.kind != Token::Kind::comma) {
                break;
            }
            advance();
        }
        return parts;
    }

    void version(std::uint16_t name) {
        const unsigned line = token_.line;
        VersionInfo info;
        while (!at_open()) {
            if (token_.kind != Token::Kind::word) {
                fail("expected a version statement");
            }
            const std::string statement = token_.text;
            advance();
            if (statement == "FILEVERSION") {
                info.fileVersion = version_number();
            } else if (statement == "PRODUCTVERSION") {
                info.productVersion = version_number();
            } else if (statement == "FILEFLAGSMASK") {
                info.fileFlagsMask = flags_expression();
            } else if (statement == "FILEFLAGS") {
                info.fileFlags = flags_expression();
            } else if (statement == "FILEOS") {
                info.fileOs = flags_expression();
            } else if (statement == "FILETYPE") {
                info.fileType = flags_expression();
            } else if (statement == "FILESUBTYPE") {
                info.fileSubtype = flags_expression();
            } else {
                throw RcError(line, "unknown version statement " + statement);
            }
        }
        advance();
        info.blocks = version_items();
        Resource resource;
        resource.typeNumber = rt_version;
        resource.nameNumber = name;
        try {
            resource.data = version_resource(info);
        } catch (const std::length_error& error) {
            throw RcError(line, error.what());
        }
        add(std::move(resource), line);
    }

    // BLOCK and VALUE items up to the END that closes them.
    std::vector<VersionNode> version_items() {
        std::vector<VersionNode> items;
        while (!at_close()) {
            const unsigned line = token_.line;
            VersionNode node;
            if (is_word("BLOCK")) {
                advance();
                node.key = widen(text(), line);
                expect_open();
                node.children = version_items();
            } else if (is_word("VALUE")) {
                advance();
                node.key = widen(text(), line);
                node.hasValue = true;
                if (token_.kind != Token::Kind::comma) {
                    fail("expected , after the value name");
                }
                advance();
                if (token_.kind == Token::Kind::text) {
                    node.text = widen(text(), line);
                } else {
                    node.isText = false;
                    node.words.push_back(small_number("value"));
                    while (token_.kind == Token::Kind::comma) {
                        advance();
                        node.words.push_back(small_number("value"));
                    }
                }
            } else {
                fail("expected BLOCK, VALUE or END");
            }
            items.push_back(std::move(node));
        }
        advance();
        return items;
    }

    Lexer lexer_;
    Token token_;
    std::filesystem::path folder_;
    Script script_;
};

} // namespace

Script parse_script(std::string_view source, const std::filesystem::path& folder) {
    return Parser(source, folder).run();
}

std::u16string widen(std::string_view text, unsigned line) {
    auto wide = unicode::strict_utf16_from_utf8(text);
    if (!wide) {
        throw RcError(line, "text is not valid UTF-8");
    }
    return std::move(*wide);
}

} // namespace knobset::rc
