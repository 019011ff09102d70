// A configuration file that exists but cannot be read is said once on the debugger output
// (standard error here), however often the host's statements try it.
#include "test_support.h"

#include "platform/spawn.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
namespace jt = JotterTest;

// Runs program with arguments, its standard error into errors; the exit code, or -1.
int RunWithErrorsTo(const fs::path& program, const std::vector<std::string>& arguments,
                    const fs::path& errors) {
    const std::string path = program.string();
    std::vector<char*> argv = knobset::platform::ArgumentVector(path, arguments);
    knobset::platform::SpawnFileActions actions;
    posix_spawn_file_actions_addopen(actions.Get(), STDERR_FILENO, errors.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = -1;
    const int spawned =
        posix_spawn(&child, path.c_str(), actions.Get(), nullptr, argv.data(), environ);
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

TEST(UnreadableConfiguration, IsReportedOnce) {
    jt::TemporaryFolder folder;
    const fs::path program = folder.Path() / "apartment_host";
    fs::copy_file(jt::SiblingProgram("apartment_host"), program);
    const fs::path configuration = folder.Path() / "tarn.middle.Knobset.applog.xml";
    fs::copy_file(fs::path(JOTTER_TEST_DATA) / "filter_default.xml", configuration);
    const fs::path errors = folder.Path() / "errors.txt";
    ASSERT_EQ(RunWithErrorsTo(program, {"held", configuration.string()}, errors), 0);
    const std::string said = jt::ReadBytes(errors);
    EXPECT_EQ(
        said.rfind("Jotter: cannot read the logging configuration " + configuration.string() + " (",
                   0),
        0u)
        << said;
    EXPECT_EQ(said.find("Jotter:", 1), std::string::npos) << "said once: " << said;
}

} // namespace
