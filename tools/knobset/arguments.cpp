#include "arguments.h"

#include "failure.h"

#include <string_view>

namespace knobset::tool {
namespace {

// "--name VALUE" or "--name=VALUE"; false when word is not that option. An empty value
// is no value.
bool take_value(std::string_view name, const std::vector<std::string>& words, std::size_t& i,
                std::optional<std::string>& value) {
    const std::string_view word = words[i];
    if (word.substr(0, name.size()) != name) {
        return false;
    }
    std::string taken;
    if (word.size() == name.size() && i + 1 < words.size()) {
        taken = words[++i];
    } else if (word.size() > name.size() && word[name.size()] == '=') {
        taken = word.substr(name.size() + 1);
    } else if (word.size() > name.size()) {
        return false;
    }
    if (taken.empty()) {
        throw Failure(exit_trouble, std::string(name) + " needs a value");
    }
    value = std::move(taken);
    return true;
}

} // namespace

Arguments parse_arguments(const std::vector<std::string>& words) {
    Arguments arguments;
    bool options_end = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        const bool is_option = !options_end && word.size() > 1 && word[0] == '-';
        if (is_option && word == "--") {
            options_end = true;
        } else if (is_option && (word == "--help" || word == "-h")) {
            arguments.help = true;
        } else if (is_option && take_value("--format", words, i, arguments.format)) {
        } else if (is_option && take_value("--registry", words, i, arguments.registry)) {
        } else if (is_option && take_value("--namespace", words, i, arguments.namespace_uri)) {
        } else if (is_option && take_value("--pid", words, i, arguments.pid)) {
        } else if (is_option && take_value("--since", words, i, arguments.since)) {
        } else if (is_option && take_value("--until", words, i, arguments.until)) {
        } else if (is_option && take_value("--level", words, i, arguments.level)) {
        } else if (is_option && take_value("--grep", words, i, arguments.grep)) {
        } else if (is_option && word == "--follow") {
            arguments.follow = true;
        } else if (is_option && word == "--out-of-process") {
            arguments.out_of_process = true;
        } else if (is_option) {
            throw Failure(exit_trouble, "unknown option " + word + " (see knobset --help)");
        } else if (arguments.command.empty()) {
            arguments.command = word;
        } else {
            arguments.operands.push_back(word);
        }
    }
    return arguments;
}

void expect_operands(const Arguments& arguments, std::size_t minimum, std::size_t maximum) {
    const std::size_t count = arguments.operands.size();
    if (count < minimum || count > maximum) {
        throw Failure(exit_trouble,
                      (count < minimum ? "too few arguments for " : "too many arguments for ") +
                          arguments.command + " (see knobset " + arguments.command + " --help)");
    }
}

bool wants_json(const Arguments& arguments) {
    const std::string format = arguments.format.value_or("text");
    if (format != "text" && format != "json") {
        throw Failure(exit_trouble, "unknown format " + format + " (text or json)");
    }
    return format == "json";
}

} // namespace knobset::tool
