#include "tool_runner.h"

#include "process_start_posix.h"

#include <csignal>
#include <cstdlib>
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

Outcome run(const char* program, const std::vector<std::string>& arguments,
            const std::string& folder) {
    TemporaryFile out;
    TemporaryFile err;
    const pid_t child = test::start_process(
        program, arguments, folder, {.output = out.descriptor(), .error = err.descriptor()});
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
    process_->child = test::start_process(
        KNOBSET_TOOL_FILE, arguments, {},
        {.output = process_->out.descriptor(), .error = process_->err.descriptor()});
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
