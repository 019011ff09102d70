#include "child_process.h"

#include "process_start_windows.h"

#include <windows.h>

#include <stdexcept>
#include <utility>

namespace knobset::test {
namespace {

HANDLE handle_of(int value) {
    return reinterpret_cast<HANDLE>(static_cast<INT_PTR>(value));
}
int value_of(HANDLE handle) {
    return static_cast<int>(reinterpret_cast<INT_PTR>(handle));
}

std::wstring widen(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& arguments) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE childInput = nullptr;
    HANDLE parentInput = nullptr;
    HANDLE parentOutput = nullptr;
    HANDLE childOutput = nullptr;
    if (!CreatePipe(&childInput, &parentInput, &inherit, 0) ||
        !CreatePipe(&parentOutput, &childOutput, &inherit, 0)) {
        throw std::runtime_error("CreatePipe");
    }
    SetHandleInformation(parentInput, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(parentOutput, HANDLE_FLAG_INHERIT, 0);
    std::vector<std::wstring> words;
    for (auto argument = arguments.begin() + 1; argument != arguments.end(); ++argument) {
        words.push_back(widen(*argument));
    }
    StartedProcess started =
        start_process(widen(arguments.front()), words, {},
                      StandardHandles{childInput, childOutput, GetStdHandle(STD_ERROR_HANDLE)});
    CloseHandle(childInput);
    CloseHandle(childOutput);
    input_ = value_of(parentInput);
    output_ = value_of(parentOutput);
    if (!started.process) {
        throw std::runtime_error("CreateProcessW");
    }
    pid_ = value_of(started.process.Detach());
}

ChildProcess::~ChildProcess() {
    close_input();
    if (output_ >= 0) {
        CloseHandle(handle_of(output_));
    }
    if (pid_ > 0) {
        kill();
        wait();
    }
}

void ChildProcess::write_line(const std::string& line) {
    const std::string text = line + '\n';
    DWORD written = 0;
    WriteFile(handle_of(input_), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

bool ChildProcess::receive_more(int timeoutMilliseconds) {
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutMilliseconds);
    DWORD available = 0;
    for (;;) {
        if (!PeekNamedPipe(handle_of(output_), nullptr, 0, nullptr, &available, nullptr)) {
            return false;
        }
        if (available > 0) {
            break;
        }
        if (GetTickCount64() > deadline) {
            return false;
        }
        Sleep(5);
    }
    char chunk[4096];
    DWORD got = 0;
    if (!ReadFile(handle_of(output_), chunk, sizeof chunk < available ? sizeof chunk : available,
                  &got, nullptr) ||
        got == 0) {
        return false;
    }
    buffered_.append(chunk, got);
    return true;
}

std::string ChildProcess::read_line(int timeoutMilliseconds) {
    for (;;) {
        if (const auto end = buffered_.find('\n'); end != std::string::npos) {
            std::string line = buffered_.substr(0, end);
            buffered_.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            return line;
        }
        if (!receive_more(timeoutMilliseconds)) {
            return {};
        }
    }
}

std::string ChildProcess::read_bytes(std::size_t size, int timeoutMilliseconds) {
    while (buffered_.size() < size && receive_more(timeoutMilliseconds)) {
    }
    std::string bytes = buffered_.substr(0, size);
    buffered_.erase(0, bytes.size());
    return bytes;
}

// Up to the end of the output; the child's text-mode line ends become plain ones.
std::string ChildProcess::read_all(int) {
    std::string all = std::exchange(buffered_, {});
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(handle_of(output_), chunk, sizeof chunk, &got, nullptr) && got > 0) {
        all.append(chunk, got);
    }
    std::string plain;
    for (const char character : all) {
        if (character != '\r') {
            plain.push_back(character);
        }
    }
    return plain;
}

void ChildProcess::close_input() {
    if (input_ >= 0) {
        CloseHandle(handle_of(input_));
        input_ = -1;
    }
}

void ChildProcess::kill() {
    if (pid_ > 0) {
        TerminateProcess(handle_of(pid_), 1);
    }
}

int ChildProcess::wait() {
    DWORD code = 0;
    if (pid_ > 0) {
        WaitForSingleObject(handle_of(pid_), INFINITE);
        GetExitCodeProcess(handle_of(pid_), &code);
        CloseHandle(handle_of(pid_));
        pid_ = -1;
    }
    return static_cast<int>(code);
}

std::string child_program() {
    return KNOBSET_CROSS_PROCESS_CHILD;
}

} // namespace knobset::test
