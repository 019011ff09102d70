// A log file that reaches the process's file-size limit: a record that the system takes
// only in part is cut back off the file, and Write reports what the file received.
#include "logging/file/file_io.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace Jotter;
namespace fs = std::filesystem;
namespace jt = JotterTest;

WideString Text(std::size_t count, char c) {
    return WideString(count, static_cast<WCHAR>(c));
}

// Runs in a child: the limit stays there. Returns a bit for each Write result that differs.
int WriteUpToTheLimit(const fs::path& folder) {
    std::signal(SIGXFSZ, SIG_IGN);
    File::CFileIO sink(OLESTR("s"), false, OLESTR(""), jt::kMay6, jt::Wide(folder / ""));
    int wrong = 0;
    wrong |= sink.Write(OLESTR("first\r\n")) == 7 ? 0 : 1;
    const rlimit limit{7 + 10, 7 + 10};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        return 0x80;
    }
    // One record of 49 bytes, of which 10 fit.
    sink.Lock();
    sink.Write(OLESTR("header "));
    sink.Write(Text(40, 'x').c_str());
    sink.Write(OLESTR("\r\n"));
    sink.Unlock();
    // A lone write that does not fit, then one that does.
    wrong |= sink.Write(Text(20, 'y').c_str()) == 0 ? 0 : 2;
    wrong |= sink.Write(OLESTR("ok\r\n")) == 4 ? 0 : 4;
    // A record too large to be gathered, so part of it goes out before its end.
    sink.Lock();
    for (int i = 0; i < 5; ++i) {
        sink.Write(Text(1000, 'z').c_str());
    }
    sink.Unlock();
    wrong |= sink.WriteLine(Text(10, 'w').c_str()) == 0 ? 0 : 8;
    return wrong;
}

TEST(ShortWrites, ARecordThatDoesNotFitIsCutBack) {
    jt::TemporaryFolder folder;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        _exit(WriteUpToTheLimit(folder.Path()));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "bits of the Write results that differ";
    EXPECT_EQ(jt::ReadBytes(folder.Path() / "s-2024-05-06 [12-34-56].log"), "first\r\nok\r\n");
}

} // namespace
