// The command line: a command, its operands and the options, wherever they stand.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace knobset::tool {

struct Arguments {
    std::string command; // empty when none was given
    std::vector<std::string> operands;
    std::optional<std::string> format;
    std::optional<std::string> registry;
    // The namespace the prefix plugin must stand for; unset: whatever the document
    // declares it to be.
    std::optional<std::string> namespace_uri;
    bool help = false;
};

// Throws Failure (exit_trouble) for an unknown option or an option without its value.
Arguments parse_arguments(const std::vector<std::string>& words);

// Throws Failure (exit_trouble) unless minimum <= operands <= maximum.
void expect_operands(const Arguments& arguments, std::size_t minimum, std::size_t maximum);

} // namespace knobset::tool
