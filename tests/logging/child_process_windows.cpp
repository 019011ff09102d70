#include "child_process.h"

#include <windows.h>

namespace JotterTest {

struct ChildProcess::State {
    PROCESS_INFORMATION process{};
    bool waited = false;
    int code = -1;
};

namespace {

std::wstring Quoted(const std::wstring& word) {
    return L"\"" + word + L"\"";
}

} // namespace

ChildProcess::ChildProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& arguments,
                           const std::filesystem::path& folder)
    : state_(std::make_unique<State>()) {
    std::wstring commandLine = Quoted(program.wstring());
    for (const std::string& argument : arguments) {
        commandLine += L" " + Quoted(std::filesystem::path(argument).wstring());
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    const std::wstring directory = folder.wstring();
    if (!CreateProcessW(program.wstring().c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                        nullptr, directory.empty() ? nullptr : directory.c_str(), &startup,
                        &state_->process)) {
        state_->process = {};
    }
}

ChildProcess::~ChildProcess() {
    if (Started()) {
        if (!state_->waited) {
            Kill();
        }
        CloseHandle(state_->process.hThread);
        CloseHandle(state_->process.hProcess);
    }
}

bool ChildProcess::Started() const {
    return state_->process.hProcess != nullptr;
}

int ChildProcess::Wait() {
    if (!Started()) {
        return -1;
    }
    if (!state_->waited) {
        WaitForSingleObject(state_->process.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(state_->process.hProcess, &code);
        state_->waited = true;
        state_->code = static_cast<int>(code);
    }
    return state_->code;
}

void ChildProcess::Kill() {
    if (Started() && !state_->waited) {
        TerminateProcess(state_->process.hProcess, 9);
        Wait();
        state_->code = -1;
    }
}

void ChildProcess::Stop() {
    if (Started() && !state_->waited) {
        SuspendThread(state_->process.hThread);
    }
}

} // namespace JotterTest
