#include "opened_configuration.h"

#include "commands.h"
#include "failure.h"
#include "handover.h"
#include "loading.h"
#include "serving_process.h"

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

// What the child handed over: the configuration, or its failure thrown here.
knobset::Configuration handed_over(ServingProcess& server) {
    const std::optional<Handover> handover = read_handover(server);
    if (!handover) {
        throw Failure(exit_trouble,
                      "the serving process ended without handing the configuration over");
    }
    if (handover->code != exit_success) {
        throw Failure(handover->code == exit_findings ? exit_findings : exit_trouble,
                      handover->bytes);
    }
    return knobset::unmarshal(handover->bytes);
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
