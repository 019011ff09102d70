#include "child_process.h"

#include "process_start_posix.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace knobset::test {

ChildProcess::ChildProcess(const std::vector<std::string>& arguments) {
    int toChild[2];
    int fromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    pid_ = start_process(arguments.front(), {arguments.begin() + 1, arguments.end()}, {},
                         {.input = toChild[0], .output = fromChild[1]});
    ::close(toChild[0]);
    ::close(fromChild[1]);
    input_ = toChild[1];
    output_ = fromChild[0];
    if (pid_ < 0) {
        throw std::runtime_error("posix_spawn");
    }
}

ChildProcess::~ChildProcess() {
    close_input();
    if (output_ >= 0) {
        ::close(output_);
    }
    if (pid_ > 0) {
        kill();
        wait();
    }
}

void ChildProcess::write_line(const std::string& line) {
    const std::string text = line + '\n';
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(input_, text.data() + done, text.size() - done);
        if (written <= 0) {
            return;
        }
        done += static_cast<std::size_t>(written);
    }
}

bool ChildProcess::receive_more(int timeoutMilliseconds) {
    pollfd ready{output_, POLLIN, 0};
    if (::poll(&ready, 1, timeoutMilliseconds) <= 0) {
        return false;
    }
    char chunk[4096];
    const ssize_t got = ::read(output_, chunk, sizeof chunk);
    if (got <= 0) {
        return false;
    }
    buffered_.append(chunk, static_cast<std::size_t>(got));
    return true;
}

std::string ChildProcess::read_line(int timeoutMilliseconds) {
    for (;;) {
        if (const auto end = buffered_.find('\n'); end != std::string::npos) {
            std::string line = buffered_.substr(0, end);
            buffered_.erase(0, end + 1);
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

std::string ChildProcess::read_all(int timeoutMilliseconds) {
    for (;;) {
        pollfd ready{output_, POLLIN, 0};
        if (::poll(&ready, 1, timeoutMilliseconds) <= 0) {
            break;
        }
        char chunk[4096];
        const ssize_t got = ::read(output_, chunk, sizeof chunk);
        if (got <= 0) {
            break;
        }
        buffered_.append(chunk, static_cast<std::size_t>(got));
    }
    return std::exchange(buffered_, {});
}

void ChildProcess::close_input() {
    if (input_ >= 0) {
        ::close(input_);
        input_ = -1;
    }
}

void ChildProcess::kill() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
    }
}

int ChildProcess::wait() {
    int status = 0;
    if (pid_ > 0) {
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
    return status;
}

std::string child_program() {
    return KNOBSET_CROSS_PROCESS_CHILD;
}

} // namespace knobset::test
