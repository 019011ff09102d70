#include "tool_runner.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace knobset::tool_test {
namespace {

class TemporaryFile {
public:
    TemporaryFile() : descriptor_(mkstemp(name_)) {}
    ~TemporaryFile() {
        close(descriptor_);
        unlink(name_);
    }
    int descriptor() const { return descriptor_; }
    std::string contents() const { return read_file(name_); }

private:
    char name_[32] = "/tmp/knobset-tool-XXXXXX";
    int descriptor_;
};

// A child running program with arguments, its output and error output in the files.
pid_t start(const char* program, const std::vector<std::string>& arguments, int out, int err,
            const std::string& folder) {
    std::vector<char*> argv{const_cast<char*>(program)};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        if (!folder.empty() && chdir(folder.c_str()) != 0) {
            _exit(126);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    return child;
}

Outcome run(const char* program, const std::vector<std::string>& arguments,
            const std::string& folder) {
    TemporaryFile out;
    TemporaryFile err;
    const pid_t child = start(program, arguments, out.descriptor(), err.descriptor(), folder);
    Outcome outcome;
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        outcome.exit_code = WEXITSTATUS(status);
    }
    outcome.out = out.contents();
    outcome.err = err.contents();
    return outcome;
}

} // namespace

Outcome run_tool(const std::vector<std::string>& arguments, const std::string& folder) {
    return run(KNOBSET_TOOL_FILE, arguments, folder);
}

Outcome run_log_writer(const std::vector<std::string>& arguments) {
    return run(KNOBSET_LOG_WRITER_FILE, arguments, "");
}

struct BackgroundTool::Process {
    TemporaryFile out;
    TemporaryFile err;
    pid_t child = -1;
};

BackgroundTool::BackgroundTool(const std::vector<std::string>& arguments)
    : process_(std::make_unique<Process>()) {
    process_->child = start(KNOBSET_TOOL_FILE, arguments, process_->out.descriptor(),
                            process_->err.descriptor(), "");
}

BackgroundTool::~BackgroundTool() {
    if (process_->child > 0) {
        kill(process_->child, SIGKILL);
        waitpid(process_->child, nullptr, 0);
    }
}

std::string BackgroundTool::out() const {
    return process_->out.contents();
}

} // namespace knobset::tool_test
