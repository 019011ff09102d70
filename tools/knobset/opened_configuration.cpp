#include "opened_configuration.h"

#include "commands.h"
#include "failure.h"
#include "handover.h"
#include "loading.h"
#include "serving_process.h"

#include <charconv>

namespace knobset::tool {
namespace {

std::unique_ptr<ServingProcess> server_for(const std::string& file, const Arguments& arguments) {
    if (!arguments.out_of_process) {
        return nullptr;
    }
    std::vector<std::string> words{std::string(serve_command), "--", file};
    if (arguments.namespace_uri) {
        words.insert(words.begin() + 1, "--namespace=" + *arguments.namespace_uri);
    }
    return std::make_unique<ServingProcess>(words);
}

bool read_number(std::string_view text, std::size_t& number) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size();
}

// What the child handed over: the configuration, or its failure thrown here.
knobset::Configuration handed_over(ServingProcess& server) {
    std::string header;
    for (std::string byte = server.read(1); !byte.empty() && byte[0] != '\n';
         byte = server.read(1)) {
        header += byte;
    }
    const auto space = header.find(' ');
    std::size_t code = 0;
    std::size_t size = 0;
    std::string bytes;
    if (space == std::string::npos ||
        !read_number(std::string_view(header).substr(0, space), code) ||
        !read_number(std::string_view(header).substr(space + 1), size) ||
        (bytes = server.read(size)).size() != size) {
        throw Failure(exit_trouble, "the serving process ended without handing the "
                                    "configuration over");
    }
    if (code != exit_success) {
        throw Failure(code == exit_findings ? exit_findings : exit_trouble, bytes);
    }
    return unmarshalled(bytes);
}

knobset::Configuration opened(ServingProcess* server, const std::string& file,
                              const Arguments& arguments) {
    return server ? handed_over(*server) : load_configuration(file, arguments);
}

} // namespace

OpenedConfiguration::OpenedConfiguration(const std::string& file, const Arguments& arguments)
    : server_(server_for(file, arguments)), configuration_(opened(server_.get(), file, arguments)) {
}

OpenedConfiguration::~OpenedConfiguration() = default;

} // namespace knobset::tool
