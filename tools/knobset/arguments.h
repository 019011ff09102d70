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
    // log: the filters, and whether to keep reading.
    std::optional<std::string> pid;
    std::optional<std::string> since;
    std::optional<std::string> until;
    std::optional<std::string> level;
    std::optional<std::string> grep;
    bool follow = false;
    // show, get: the configuration is loaded by a child process and read through proxies.
    bool out_of_process = false;
    bool help = false;
};

// Throws Failure (exit_trouble) for an unknown option or an option without its value.
Arguments parse_arguments(const std::vector<std::string>& words);

// Throws Failure (exit_trouble) unless minimum <= operands <= maximum.
void expect_operands(const Arguments& arguments, std::size_t minimum, std::size_t maximum);

// Whether --format asks for json rather than text (the default). Throws Failure
// (exit_trouble) for any other format.
bool wants_json(const Arguments& arguments);

} // namespace knobset::tool
