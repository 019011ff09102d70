#include "child_process.h"

#include "process_start_windows.h"

#include <windows.h>

namespace JotterTest {

struct ChildProcess::State {
    knobset::test::StartedProcess started;
    bool waited = false;
    int code = -1;
};

ChildProcess::ChildProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& arguments,
                           const std::filesystem::path& folder)
    : state_(std::make_unique<State>()) {
    std::vector<std::wstring> words;
    for (const std::string& argument : arguments) {
        words.push_back(std::filesystem::path(argument).wstring());
    }
    state_->started = knobset::test::start_process(program.wstring(), words, folder.wstring());
}

ChildProcess::~ChildProcess() {
    if (Started() && !state_->waited) {
        Kill();
    }
}

bool ChildProcess::Started() const {
    return static_cast<bool>(state_->started.process);
}

int ChildProcess::Wait() {
    if (!Started()) {
        return -1;
    }
    if (!state_->waited) {
        WaitForSingleObject(state_->started.process.Get(), INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(state_->started.process.Get(), &code);
        state_->waited = true;
        state_->code = static_cast<int>(code);
    }
    return state_->code;
}

void ChildProcess::Kill() {
    if (Started() && !state_->waited) {
        TerminateProcess(state_->started.process.Get(), 9);
        Wait();
        state_->code = -1;
    }
}

void ChildProcess::Stop() {
    if (Started() && !state_->waited) {
        SuspendThread(state_->started.thread.Get());
    }
}

} // namespace JotterTest
