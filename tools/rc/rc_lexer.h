// Tokens of the resource-script subset: numbers, quoted texts, words and , | { }.
// Comments and preprocessor #include/#pragma lines are skipped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace knobset::rc {

struct Token {
    enum class Kind { end, number, text, word, comma, bar, open, close };
    Kind kind = Kind::end;
    std::string text; // the word, or the text with its escapes resolved (UTF-8)
    std::uint32_t number = 0;
    unsigned line = 0;
};

class Lexer {
public:
    explicit Lexer(std::string_view source) : rest_(source) {}
    Token next();

private:
    void skip_space_and_comments();
    Token read_text();
    Token read_number();

    std::string_view rest_;
    unsigned line_ = 1;
    bool lineStart_ = true;
};

} // namespace knobset::rc
