#include "child_process.h"

#include "process_start_posix.h"

#include <csignal>
#include <sys/wait.h>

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
    state_->pid = knobset::test::start_process(program.string(), arguments, folder.string());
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
