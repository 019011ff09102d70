#include "io_child.h"

#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/synch.h"
#include "platform/unique_handle.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace io_test {
namespace {

using knobset::platform::UniqueFileHandle;
using knobset::platform::UniqueHandle;

std::u16string wide(std::string_view text) {
    return std::u16string(text.begin(), text.end());
}

void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// open PATH ACCESS SHARE: 0 opened, 1 sharing violation, 2 another failure.
int open_mode(char** argv) {
    const UniqueFileHandle file(CreateFileW(
        wide(argv[0]).c_str(), std::strtoul(argv[1], nullptr, 0), std::strtoul(argv[2], nullptr, 0),
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return GetLastError() == ERROR_SHARING_VIOLATION ? 1 : 2;
    }
    return 0;
}

// create PATH DISPOSITION: 0 opened new, 1 opened an existing file, 2 failed.
int create_mode(char** argv) {
    const UniqueFileHandle file(CreateFileW(wide(argv[0]).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                            nullptr, std::strtoul(argv[1], nullptr, 0),
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return 2;
    }
    return GetLastError() == ERROR_ALREADY_EXISTS ? 1 : 0;
}

// hold NAME: takes the mutex, says "held", then waits to be killed.
int hold_mode(char** argv) {
    const UniqueHandle mutex(CreateMutexW(nullptr, FALSE, wide(argv[0]).c_str()));
    if (!mutex || WaitForSingleObject(mutex.Get(), 10000) != WAIT_OBJECT_0) {
        return 2;
    }
    say("held");
    std::this_thread::sleep_for(std::chrono::seconds(60));
    return 0;
}

// count NAME FILE TIMES: adds 1 to the number in FILE, TIMES times, under the mutex.
int count_mode(char** argv) {
    const UniqueHandle mutex(CreateMutexW(nullptr, FALSE, wide(argv[0]).c_str()));
    const int times = std::atoi(argv[2]);
    for (int round = 0; round < times; ++round) {
        if (WaitForSingleObject(mutex.Get(), 10000) != WAIT_OBJECT_0) {
            return 2;
        }
        FILE* file = std::fopen(argv[1], "r+");
        long value = 0;
        if (std::fscanf(file, "%ld", &value) != 1) {
            value = 0;
        }
        // Give the other process every chance to interleave if exclusion were broken.
        std::this_thread::yield();
        std::rewind(file);
        std::fprintf(file, "%ld\n", value + 1);
        std::fclose(file);
        ReleaseMutex(mutex.Get());
    }
    return 0;
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& arguments) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    std::vector<std::string> all{"/proc/self/exe", "--io-child"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : all) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, "/proc/self/exe", &actions, nullptr, argv.data(), environ) != 0) {
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    output_ = ends[0];
}

ChildProcess::~ChildProcess() {
    kill();
    if (output_ >= 0) {
        ::close(output_);
    }
}

std::optional<std::string> ChildProcess::read_line(std::chrono::milliseconds limit) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready{output_, POLLIN, 0};
        if (::poll(&ready, 1, 50) <= 0) {
            continue;
        }
        char byte;
        if (::read(output_, &byte, 1) != 1) {
            return std::nullopt;
        }
        if (byte == '\n') {
            return line;
        }
        line.push_back(byte);
    }
    return std::nullopt;
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (pid_ > 0 && !reaped_) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            reaped_ = true;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
}

void ChildProcess::kill() {
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        reaped_ = true;
    }
}

int run_child_mode(int argc, char** argv) {
    if (argc < 3 || std::string_view(argv[1]) != "--io-child") {
        return -1;
    }
    const std::string_view mode = argv[2];
    if (mode == "open" && argc == 6) {
        return open_mode(argv + 3);
    }
    if (mode == "create" && argc == 5) {
        return create_mode(argv + 3);
    }
    if (mode == "hold" && argc == 4) {
        return hold_mode(argv + 3);
    }
    if (mode == "count" && argc == 6) {
        return count_mode(argv + 3);
    }
    return 3;
}

} // namespace io_test
