#include "process_start_posix.h"

#include <spawn.h>

extern char** environ;

namespace knobset::test {

pid_t start_process(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& folder, const StandardDescriptors& standard) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the order of the child's descriptors 0, 1 and 2.
    const int given[] = {standard.input, standard.output, standard.error};
    for (int descriptor = 0; descriptor < 3; ++descriptor) {
        if (given[descriptor] >= 0) {
            posix_spawn_file_actions_adddup2(&actions, given[descriptor], descriptor);
        }
    }
    if (!folder.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    }
    pid_t child = -1;
    if (posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        child = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

} // namespace knobset::test
