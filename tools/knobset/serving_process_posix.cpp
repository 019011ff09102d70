#include "serving_process.h"

#include "failure.h"
#include "platform/spawn.h"
#include "platform/unique_descriptor.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace knobset::tool {
namespace {

using Descriptor = platform::UniqueDescriptor;

// Both ends are closed on exec; the child gets its own as its input and output.
void open_pipe(Descriptor& reading, Descriptor& writing) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw Failure(exit_trouble, "cannot create a pipe to the serving process");
    }
    reading.Reset(ends[0]);
    writing.Reset(ends[1]);
}

std::string own_program() {
    char path[PATH_MAX];
    const ssize_t size = ::readlink("/proc/self/exe", path, sizeof path);
    if (size <= 0 || static_cast<std::size_t>(size) >= sizeof path) {
        throw Failure(exit_trouble, "cannot find the tool's own program file");
    }
    return std::string(path, static_cast<std::size_t>(size));
}

} // namespace

struct ServingProcess::Child {
    pid_t pid = -1;
    Descriptor input;
    Descriptor output;

    bool ended(int& status) const {
        pid_t done;
        while ((done = ::waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
        }
        return done != 0;
    }
};

ServingProcess::ServingProcess(const std::vector<std::string>& arguments)
    : child_(std::make_unique<Child>()) {
    Descriptor child_input;
    Descriptor child_output;
    open_pipe(child_input, child_->input);
    open_pipe(child_->output, child_output);
    const std::string program = own_program();
    std::vector<char*> argv = platform::ArgumentVector(program, arguments);
    platform::SpawnFileActions actions;
    posix_spawn_file_actions_adddup2(actions.Get(), child_input.Get(), 0);
    posix_spawn_file_actions_adddup2(actions.Get(), child_output.Get(), 1);
    const int spawned =
        posix_spawn(&child_->pid, program.c_str(), actions.Get(), nullptr, argv.data(), environ);
    if (spawned != 0) {
        child_->pid = -1;
        throw Failure(exit_trouble, "cannot start the serving process " + program);
    }
}

ServingProcess::~ServingProcess() {
    child_->input.Reset();
    if (child_->pid <= 0) {
        return;
    }
    int status = 0;
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!child_->ended(status)) {
        if (std::chrono::steady_clock::now() > bound) {
            ::kill(child_->pid, SIGKILL);
            while (::waitpid(child_->pid, &status, 0) < 0 && errno == EINTR) {
            }
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::string ServingProcess::read(std::size_t size) {
    std::string bytes(size, '\0');
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(child_->output.Get(), bytes.data() + done, size - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return bytes;
}

} // namespace knobset::tool
