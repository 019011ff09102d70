// A Windows command line built from separate arguments, so that the started program gets
// them back as they were whichever splitter it uses: the C runtime's start-up code or
// CommandLineToArgvW. Both split at spaces and tabs outside quotes and take backslashes
// literally, except in a run that ends at a quote: there each pair stands for one
// backslash, and an odd one left over makes the quote part of the argument.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

namespace knobset::platform {

// Appends argument in quotes, after a space unless line is still empty. A run of
// backslashes before a quote of the argument is doubled and gets one more; a run at the
// end is doubled, so that the closing quote stays a quote. The program's name (the first
// argument) is split by a plainer rule, up to its closing quote with backslashes as they
// are, which agrees as long as the name does not end in a backslash.
template <class Char>
void AppendArgument(std::basic_string<Char>& line,
                    std::type_identity_t<std::basic_string_view<Char>> argument) {
    if (!line.empty()) {
        line.push_back(Char(' '));
    }
    line.push_back(Char('"'));
    std::size_t backslashes = 0;
    for (const Char character : argument) {
        if (character == Char('\\')) {
            ++backslashes;
            continue;
        }
        line.append(character == Char('"') ? backslashes * 2 + 1 : backslashes, Char('\\'));
        backslashes = 0;
        line.push_back(character);
    }
    line.append(backslashes * 2, Char('\\'));
    line.push_back(Char('"'));
}

} // namespace knobset::platform
