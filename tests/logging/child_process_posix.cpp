#include "child_process.h"

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace JotterTest {

struct ChildProcess::State {
    pid_t pid = -1;
    bool waited = false;
    int code = -1;
};

ChildProcess::ChildProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& arguments,
                           const std::filesystem::path& folder)
    : state_(std::make_unique<State>()) {
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!folder.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    }
    if (posix_spawn(&state_->pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        state_->pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
    if (Started() && !state_->waited) {
        Kill();
    }
}

bool ChildProcess::Started() const {
    return state_->pid > 0;
}

int ChildProcess::Wait() {
    if (!Started()) {
        return -1;
    }
    if (!state_->waited) {
        int status = 0;
        waitpid(state_->pid, &status, 0);
        state_->waited = true;
        state_->code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return state_->code;
}

void ChildProcess::Kill() {
    if (Started() && !state_->waited) {
        kill(state_->pid, SIGKILL);
        Wait();
    }
}

void ChildProcess::Stop() {
    if (Started() && !state_->waited) {
        kill(state_->pid, SIGSTOP);
    }
}

} // namespace JotterTest
