// knobset: a plugin host on the command line, for plugin authors.
#include "arguments.h"
#include "commands.h"
#include "failure.h"
#include "help.h"
#include "process.h"

#include <cstdio>
#include <string_view>

namespace knobset::tool {
namespace {

struct Command {
    std::string_view name;
    int (*run)(const Arguments&);
    bool uses_registry;
    bool reads_documents;
};

constexpr Command commands[] = {
    {"show", run_show, true, true},
    {"get", run_get, true, true},
    {"check", run_check, false, true},
    {"register", run_register, true, false},
    {"unregister", run_unregister, true, false},
    {"version", run_version, false, false},
    {"log", run_log, false, false},
    // The child of --out-of-process; not in the help.
    {serve_command, run_serve, true, true},
};

const Command* find_command(std::string_view name) {
    for (const Command& command : commands) {
        if (command.name == name) {
            return &command;
        }
    }
    return nullptr;
}

int run(const std::vector<std::string>& words) {
    Arguments arguments = parse_arguments(words);
    if (arguments.command == "help") {
        arguments.help = true;
        arguments.command = arguments.operands.empty() ? "" : arguments.operands.front();
    }
    const Command* command = find_command(arguments.command);
    if (!arguments.command.empty() && !command) {
        throw Failure(exit_trouble,
                      "unknown command " + arguments.command + " (see knobset --help)");
    }
    if (arguments.help) {
        write_out(help_text(arguments.command));
        return exit_success;
    }
    if (!command) {
        throw Failure(exit_trouble, "no command given (see knobset --help)");
    }
    if (arguments.format && command->name != "show" && command->name != "log") {
        throw Failure(exit_trouble, "--format applies to show and log");
    }
    if ((arguments.pid || arguments.since || arguments.until || arguments.level || arguments.grep ||
         arguments.follow) &&
        command->name != "log") {
        throw Failure(exit_trouble, "--pid, --since, --until, --level, --grep and --follow "
                                    "apply to log only");
    }
    if (arguments.out_of_process && command->name != "show" && command->name != "get") {
        throw Failure(exit_trouble, "--out-of-process applies to show and get");
    }
    if (arguments.namespace_uri && !command->reads_documents) {
        throw Failure(exit_trouble, "--namespace applies to show, get and check");
    }
    if (arguments.registry && !use_registry_file(*arguments.registry)) {
        throw Failure(exit_trouble, "--registry applies where the registry is a file (Linux)");
    }
    if (command->uses_registry) {
        if (const std::string problem = registry_problem(); !problem.empty()) {
            throw Failure(exit_trouble, "cannot read the registry file " + problem);
        }
    }
    return command->run(arguments);
}

} // namespace
} // namespace knobset::tool

int main(int argc, char** argv) {
    using namespace knobset::tool;
    write_bytes_unchanged();
    try {
        const int code = run(arguments_as_utf8(argc, argv));
        std::fflush(stdout);
        return code;
    } catch (const Failure& failure) {
        std::fflush(stdout);
        std::fprintf(stderr, "knobset: %s\n", failure.what());
        return failure.code();
    } catch (const std::exception& failure) {
        std::fflush(stdout);
        std::fprintf(stderr, "knobset: %s\n", failure.what());
        return exit_trouble;
    }
}
