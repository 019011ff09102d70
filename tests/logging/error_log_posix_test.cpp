// The error log against hostile or unusual surroundings that only Linux sets up: lock
// folders of other users, sessions with other runtime folders, a file size limit.
#include "child_process.h"
#include "error_log_window.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace JotterTest;
namespace fs = std::filesystem;

constexpr DWORD kTenMiB = 0xA00000;

// Runs body in a forked child and returns its exit code (-1 when it did not exit).
template <class Body>
int InChild(Body body) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ErrorLogSessions, WritersWithOtherRuntimeFoldersKeepEveryRecord) {
    TemporaryFolder folder;
    TemporaryFolder desktop;
    const fs::path file = JotterTest::PrivateLog(folder.Path(), "tarn");
    constexpr int kCount = 1500;
    std::vector<std::unique_ptr<ChildProcess>> writers;
    for (int i = 0; i < 2; ++i) {
        // One writer from a desktop session, one from a job without one.
        if (i == 0) {
            ::setenv("XDG_RUNTIME_DIR", desktop.Path().c_str(), 1);
        } else {
            ::unsetenv("XDG_RUNTIME_DIR");
        }
        writers.push_back(std::make_unique<ChildProcess>(
            TestProgram("jotter_host"),
            std::vector<std::string>{"errorlog", file.string(), std::to_string(kTenMiB),
                                     std::to_string(kCount), "P" + std::to_string(i)}));
    }
    ::unsetenv("XDG_RUNTIME_DIR");
    for (auto& writer : writers) {
        ASSERT_EQ(writer->Wait(), 0);
    }
    const auto window = ReadErrorLogWindow(file);
    EXPECT_TRUE(window.torn.empty());
    ASSERT_EQ(window.sequences.size(), 2u);
    for (const auto& [writer, sequence] : window.sequences) {
        EXPECT_EQ(sequence.size(), static_cast<std::size_t>(kCount)) << "writer " << writer;
        EXPECT_EQ(RunProblem(sequence, kCount - 1), "") << "writer " << writer;
    }
}

TEST(ErrorLogShortWrite, ARecordBeyondTheFileSizeLimitIsCutBackWhole) {
    TemporaryFolder folder;
    const fs::path file = folder.Path() / "tarn.log";
    WriteBytes(file, "before\r\n");
    const int code = InChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{20, 20};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return 10;
        }
        const LONG tooLong = WriteAlone(file, "a record longer than the limit\r\n");
        const LONG fits = WriteAlone(file, "fits\r\n");
        return (tooLong == 0 ? 0 : 1) | (fits == 6 ? 0 : 2);
    });
    EXPECT_EQ(code & 1, 0) << "the record that did not fit was reported as written";
    EXPECT_EQ(code & 2, 0) << "the record that fits was not written whole";
    EXPECT_NE(code, 10);
    EXPECT_EQ(ReadBytes(file), "before\r\nfits\r\n");
}

// A lock folder that another user made first: the record waits for no lock it cannot
// take and is never written without one.
TEST(ErrorLogLockFolder, AFolderOfAnotherUserIsNotUsed) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "another user's folder needs root to set up";
    }
    // A user id of this test alone, with no home folder to fall back to.
    const uid_t uid = 61000 + static_cast<uid_t>(::getpid() % 3000);
    const fs::path taken = "/tmp/knobset-" + std::to_string(uid);
    TemporaryFolder folder;
    TemporaryFolder elsewhere;
    ASSERT_EQ(::chown(folder.Path().c_str(), uid, uid), 0);
    ASSERT_EQ(::chown(elsewhere.Path().c_str(), uid, uid), 0);
    const fs::path file = folder.Path() / "tarn.log";
    const struct {
        const char* name;
        void (*plant)(const fs::path& taken, const fs::path& elsewhere);
    } cases[] = {
        {"a folder of root's, open to all",
         [](const fs::path& at, const fs::path&) {
             fs::create_directory(at);
             fs::permissions(at, fs::perms::all);
         }},
        {"a link to a folder of the user's",
         [](const fs::path& at, const fs::path& to) { fs::create_directory_symlink(to, at); }},
    };
    for (const auto& c : cases) {
        fs::remove_all(taken);
        c.plant(taken, elsewhere.Path());
        // Debugger output is standard error here.
        const fs::path said = elsewhere.Path() / "said";
        const int written = InChild([&] {
            const int output = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (output < 0 || ::dup2(output, STDERR_FILENO) < 0 || ::setgid(uid) != 0 ||
                ::setuid(uid) != 0) {
                return 100;
            }
            int kept = 0;
            for (int i = 0; i < 5; ++i) {
                kept += WriteAlone(file, "unlocked\r\n") != 0 ? 1 : 0;
            }
            return kept;
        });
        EXPECT_EQ(written, 0) << c.name;
        EXPECT_FALSE(fs::exists(file)) << c.name;
        const std::string output = ReadBytes(said);
        std::size_t reports = 0;
        for (auto at = output.find("was given up"); at != std::string::npos;
             at = output.find("was given up", at + 1)) {
            ++reports;
        }
        EXPECT_EQ(reports, 5u) << c.name << ": one report for each record given up\n" << output;
        fs::remove_all(taken);
    }
}

} // namespace
