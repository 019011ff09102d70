#include "process_start_posix.h"

#include "platform/spawn.h"

extern char** environ;

namespace knobset::test {

pid_t start_process(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& folder, const StandardDescriptors& standard) {
    std::vector<char*> argv = platform::ArgumentVector(program, arguments);
    platform::SpawnFileActions actions;
    // In the order of the child's descriptors 0, 1 and 2.
    const int given[] = {standard.input, standard.output, standard.error};
    for (int descriptor = 0; descriptor < 3; ++descriptor) {
        if (given[descriptor] >= 0) {
            posix_spawn_file_actions_adddup2(actions.Get(), given[descriptor], descriptor);
        }
    }
    if (!folder.empty()) {
        posix_spawn_file_actions_addchdir_np(actions.Get(), folder.c_str());
    }
    pid_t child = -1;
    if (posix_spawn(&child, program.c_str(), actions.Get(), nullptr, argv.data(), environ) != 0) {
        child = -1;
    }
    return child;
}

} // namespace knobset::test
