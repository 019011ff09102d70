#include "rc_lexer.h"

#include "rc_error.h"

#include <cctype>
#include <charconv>

namespace knobset::rc {

namespace {

bool is_word_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

} // namespace

void Lexer::skip_space_and_comments() {
    while (!rest_.empty()) {
        const char c = rest_.front();
        if (c == '\n') {
            ++line_;
            lineStart_ = true;
            rest_.remove_prefix(1);
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            rest_.remove_prefix(1);
        } else if (rest_.starts_with("//")) {
            rest_.remove_prefix(std::min(rest_.size(), rest_.find('\n')));
        } else if (rest_.starts_with("/*")) {
            const auto end = rest_.find("*/", 2);
            if (end == std::string_view::npos) {
                throw RcError(line_, "unterminated comment");
            }
            for (char skipped : rest_.substr(0, end)) {
                line_ += skipped == '\n';
            }
            rest_.remove_prefix(end + 2);
        } else if (c == '#' && lineStart_) {
            // The resource compiler's preprocessor lines; only the harmless ones.
            const auto line = rest_.substr(0, rest_.find('\n'));
            if (!line.starts_with("#include") && !line.starts_with("#pragma")) {
                throw RcError(line_, "only #include and #pragma lines are allowed");
            }
            rest_.remove_prefix(line.size());
        } else {
            return;
        }
    }
}

Token Lexer::next() {
    skip_space_and_comments();
    lineStart_ = false;
    Token token;
    token.line = line_;
    if (rest_.empty()) {
        return token;
    }
    const char c = rest_.front();
    const auto single = [&](Token::Kind kind) {
        token.kind = kind;
        rest_.remove_prefix(1);
        return token;
    };
    switch (c) {
    case '"':
        return read_text();
    case ',':
        return single(Token::Kind::comma);
    case '|':
        return single(Token::Kind::bar);
    case '{':
        return single(Token::Kind::open);
    case '}':
        return single(Token::Kind::close);
    default:
        break;
    }
    if (std::isdigit(static_cast<unsigned char>(c))) {
        return read_number();
    }
    if (is_word_char(c)) {
        std::size_t length = 0;
        while (length < rest_.size() && is_word_char(rest_[length])) {
            ++length;
        }
        token.kind = Token::Kind::word;
        token.text = rest_.substr(0, length);
        rest_.remove_prefix(length);
        return token;
    }
    throw RcError(line_, std::string("unexpected character '") + c + "'");
}

Token Lexer::read_text() {
    Token token{Token::Kind::text, {}, 0, line_};
    std::size_t i = 1;
    for (;; ++i) {
        if (i >= rest_.size() || rest_[i] == '\n') {
            throw RcError(line_, "unterminated text");
        }
        const char c = rest_[i];
        if (c == '"') {
            if (i + 1 < rest_.size() && rest_[i + 1] == '"') {
                token.text += '"';
                ++i;
                continue;
            }
            break;
        }
        if (c != '\\') {
            token.text += c;
            continue;
        }
        if (++i >= rest_.size()) {
            throw RcError(line_, "unterminated text");
        }
        switch (rest_[i]) {
        case '\\':
            token.text += '\\';
            break;
        case '"':
            token.text += '"';
            break;
        case 'n':
            token.text += '\n';
            break;
        case 'r':
            token.text += '\r';
            break;
        case 't':
            token.text += '\t';
            break;
        case '0':
            token.text += '\0';
            break;
        default:
            throw RcError(line_, std::string("unknown escape \\") + rest_[i]);
        }
    }
    rest_.remove_prefix(i + 1);
    return token;
}

Token Lexer::read_number() {
    Token token{Token::Kind::number, {}, 0, line_};
    int base = 10;
    std::size_t start = 0;
    if (rest_.starts_with("0x") || rest_.starts_with("0X")) {
        base = 16;
        start = 2;
    }
    const char* first = rest_.data() + start;
    const auto [end, error] =
        std::from_chars(first, rest_.data() + rest_.size(), token.number, base);
    if (error != std::errc{} || end == first) {
        throw RcError(line_, "bad number");
    }
    std::size_t length = static_cast<std::size_t>(end - rest_.data());
    if (length < rest_.size() && (rest_[length] == 'L' || rest_[length] == 'l' ||
                                  rest_[length] == 'U' || rest_[length] == 'u')) {
        ++length;
    }
    if (length < rest_.size() && is_word_char(rest_[length])) {
        throw RcError(line_, "bad number");
    }
    rest_.remove_prefix(length);
    return token;
}

} // namespace knobset::rc
