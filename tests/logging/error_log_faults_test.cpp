// The error log when other writers misbehave: stopped or killed holders of its lock,
// readers and writers outside the lock, links in its place, long paths, many writers.
#include "child_process.h"
#include "error_log_window.h"
#include "logging/error_log_io.h"
#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/synch.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

namespace {

using namespace Jotter;
using namespace std::chrono_literals;
using JotterTest::ChildProcess;
using JotterTest::PrivateLog;
using JotterTest::ReadBytes;
using JotterTest::ReadErrorLogWindow;
using JotterTest::RunProblem;
using JotterTest::SplitLines;
using JotterTest::TemporaryFolder;
using JotterTest::TestProgram;
using JotterTest::Wide;
using JotterTest::WriteAlone;
using JotterTest::WriteBytes;
namespace fs = std::filesystem;

constexpr DWORD kTenMiB = 0xA00000;

bool AppearsInTime(const fs::path& marker) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!fs::exists(marker) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    return fs::exists(marker);
}

std::vector<std::string> WriterArguments(const fs::path& file, LONG limit, int count, int tag) {
    return {"errorlog", file.string(), std::to_string(limit), std::to_string(count),
            "P" + std::to_string(tag)};
}

// Writers of one error log; the first `killed` of them write half their records, then
// take the lock and are killed holding it. Every line must be a whole record, every
// process that shows has one banner, and each writer's records in the window a run
// without gap or repeat up to its last.
void CheckWriters(int writers, int count, LONG limit, int killed) {
    TemporaryFolder folder;
    const fs::path file = PrivateLog(folder.Path(), "stress");
    std::vector<std::unique_ptr<ChildProcess>> children;
    std::vector<fs::path> markers;
    for (int i = 0; i < writers; ++i) {
        auto arguments = WriterArguments(file, limit, i < killed ? count / 2 : count, i);
        if (i < killed) {
            markers.push_back(folder.Path() / ("held-" + std::to_string(i)));
            arguments.push_back(markers.back().string());
        }
        children.push_back(std::make_unique<ChildProcess>(TestProgram("jotter_host"), arguments));
        ASSERT_TRUE(children.back()->Started());
    }
    // The others wait for the holder meanwhile, well inside their ten seconds.
    for (int left = killed; left > 0;) {
        for (int i = 0; i < killed; ++i) {
            if (!markers[i].empty() && fs::exists(markers[i])) {
                children[i]->Kill();
                markers[i].clear();
                --left;
            }
        }
        std::this_thread::sleep_for(2ms);
    }
    for (int i = killed; i < writers; ++i) {
        ASSERT_EQ(children[i]->Wait(), 0);
    }
    const auto window = ReadErrorLogWindow(file);
    EXPECT_TRUE(window.torn.empty())
        << window.torn.size()
        << " torn, the first: " << (window.torn.empty() ? "" : window.torn.front());
    EXPECT_TRUE(window.strangers.empty());
    for (const auto& [pid, banners] : window.banners) {
        EXPECT_EQ(banners, 1) << "process " << pid;
    }
    ASSERT_FALSE(window.sequences.empty());
    for (const auto& [writer, sequence] : window.sequences) {
        const int last = (writer < killed ? count / 2 : count) - 1;
        EXPECT_EQ(RunProblem(sequence, last), "") << "writer " << writer;
    }
    if (static_cast<DWORD>(limit) >= kTenMiB) {
        EXPECT_EQ(window.sequences.size(), static_cast<std::size_t>(writers));
        EXPECT_EQ(window.banners.size(), static_cast<std::size_t>(writers));
    }
}

TEST(ErrorLogStress, EightWritersThroughManyRotations) {
    CheckWriters(8, JOTTER_STRESS_RECORDS, 0x100000, 0);
}

TEST(ErrorLogStress, TwoWritersKilledHoldingTheLock) {
    CheckWriters(8, JOTTER_STRESS_RECORDS, 0x100000, 2);
}

TEST(ErrorLogLock, AStoppedHolderCostsTheRecordNotTheCaller) {
    TemporaryFolder folder;
    const fs::path file = PrivateLog(folder.Path(), "tarn");
    const fs::path marker = folder.Path() / "held";
    ChildProcess holder(TestProgram("jotter_host"), {"hold", file.string(), marker.string()});
    ASSERT_TRUE(holder.Started());
    ASSERT_TRUE(AppearsInTime(marker));
    holder.Stop();
    auto writing = std::async(std::launch::async, [&] {
        const auto start = std::chrono::steady_clock::now();
        const LONG written = WriteAlone(file, "given up\r\n");
        return std::pair{written, std::chrono::steady_clock::now() - start};
    });
    const bool returned = writing.wait_for(60s) == std::future_status::ready;
    holder.Kill();
    const auto [written, waited] = writing.get();
    EXPECT_TRUE(returned) << "the wait for the lock has no bound";
    EXPECT_EQ(written, 0);
    EXPECT_GE(waited, 9s);
    EXPECT_EQ(ReadBytes(file).find("given up"), std::string::npos);
}

// Whether the system reports the mutex of a killed holder as abandoned.
bool KillingAbandons(const fs::path& folder) {
    const fs::path file = PrivateLog(folder, "probe");
    const fs::path marker = folder / "probed";
    ChildProcess holder(TestProgram("jotter_host"), {"hold", file.string(), marker.string()});
    if (!AppearsInTime(marker)) {
        return false;
    }
    holder.Kill();
    const WideString name = ErrorLogMutexName(Wide(file).c_str());
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    const DWORD waited = WaitForSingleObject(mutex, 10000);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    return waited == WAIT_ABANDONED;
}

TEST(ErrorLogLock, ARecordAfterAWriterKilledMidLineStartsOnALineOfItsOwn) {
    TemporaryFolder folder;
    if (!KillingAbandons(folder.Path())) {
        GTEST_SKIP() << "this system does not report a killed holder's mutex as abandoned";
    }
    const fs::path file = PrivateLog(folder.Path(), "torn");
    const fs::path marker = folder.Path() / "held";
    WriteBytes(file, "whole\r\n");
    ChildProcess torn(TestProgram("jotter_host"), {"torn", file.string(), marker.string()});
    ASSERT_TRUE(torn.Started());
    ASSERT_TRUE(AppearsInTime(marker));
    torn.Kill();
    EXPECT_EQ(WriteAlone(file, "after\r\n"), 7);
    EXPECT_EQ(ReadBytes(file), "whole\r\nhalf a li\r\nafter\r\n");
    // The next writer finds the lock released properly: nothing is added.
    EXPECT_EQ(WriteAlone(file, "again\r\n"), 7);
    EXPECT_EQ(ReadBytes(file), "whole\r\nhalf a li\r\nafter\r\nagain\r\n");
}

TEST(ErrorLogSharing, AWriterOutsideTheLockDelaysTheRecord) {
    TemporaryFolder folder;
    const fs::path file = PrivateLog(folder.Path(), "tarn");
    WriteBytes(file, "before\r\n");
    const HANDLE other = CreateFileW(Wide(file).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    std::thread closer([other] {
        std::this_thread::sleep_for(1s);
        CloseHandle(other);
    });
    EXPECT_EQ(WriteAlone(file, "after\r\n"), 7);
    closer.join();
    EXPECT_EQ(ReadBytes(file), "before\r\nafter\r\n");
}

TEST(ErrorLogSharing, AReaderSharingTheFileLosesNoRecord) {
    TemporaryFolder folder;
    const fs::path file = PrivateLog(folder.Path(), "tarn");
    const HANDLE reader = CreateFileW(Wide(file).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    ChildProcess writer(TestProgram("jotter_host"), WriterArguments(file, kTenMiB, 100, 0));
    EXPECT_EQ(writer.Wait(), 0);
    CloseHandle(reader);
    const auto window = ReadErrorLogWindow(file);
    EXPECT_TRUE(window.torn.empty());
    ASSERT_EQ(window.sequences.size(), 1u);
    EXPECT_EQ(window.sequences.at(0).size(), 100u);
    EXPECT_EQ(RunProblem(window.sequences.at(0), 99), "");
    EXPECT_EQ(window.banners.size(), 1u);
}

TEST(ErrorLogBanner, AFirstRecordThatFailsLeavesTheBannerToTheNext) {
    TemporaryFolder folder;
    const fs::path file = PrivateLog(folder.Path(), "tarn");
    ChildProcess child(TestProgram("jotter_host"), {"after-failure", file.string()});
    ASSERT_EQ(child.Wait(), 0);
    const auto lines = SplitLines(ReadBytes(file));
    ASSERT_EQ(lines.size(), 4u);
    const std::string rule(79, '-');
    EXPECT_TRUE(lines[0].ends_with("] " + rule)) << lines[0];
    EXPECT_NE(lines[1].find("jotter_host"), std::string::npos) << lines[1];
    EXPECT_TRUE(lines[2].ends_with("] " + rule)) << lines[2];
    EXPECT_TRUE(lines[3].ends_with("] second")) << lines[3];
}

TEST(ErrorLogBanner, ALongPathGetsOneBannerPerProcess) {
    TemporaryFolder folder;
    fs::path place = folder.Path();
    const std::size_t wanted = 240;
    const std::size_t fixed = place.string().size() + std::string("/tarn.log").size();
    ASSERT_LT(fixed + 2, wanted);
    // Folders of about 60 characters, each with its separator, make up the length.
    const std::size_t extra = wanted - fixed;
    const std::size_t folders = extra / 61 + 1;
    for (std::size_t i = 0; i < folders; ++i) {
        const std::size_t length = (extra - folders) / folders + (i < (extra - folders) % folders);
        place /= std::string(length, 'd');
    }
    fs::create_directories(place);
    const fs::path file = place / "tarn.log";
    ASSERT_EQ(file.string().size(), wanted);
    ChildProcess writer(TestProgram("jotter_host"), WriterArguments(file, kTenMiB, 3, 0));
    ASSERT_EQ(writer.Wait(), 0);
    const auto window = ReadErrorLogWindow(file);
    ASSERT_EQ(window.sequences.size(), 1u);
    EXPECT_EQ(window.sequences.at(0).size(), 3u);
    ASSERT_EQ(window.banners.size(), 1u);
    EXPECT_EQ(window.banners.begin()->second, 1);
}

// Links where the log or its backup should be: records never go through them, and a
// link's target keeps its contents and its mode.
TEST(ErrorLogLinks, ARecordNeverGoesThroughALink) {
    const struct {
        const char* name;
        const char* linked; // the name that is a link
        bool targetExists;
        bool oversizedLog; // the record makes the log move to its backup
    } cases[] = {
        {"the log is a link to a file", "tarn.log", true, false},
        {"the log is a link to nothing", "tarn.log", false, false},
        {"the backup is a link to a read-only file", "tarn.log.bak", true, true},
    };
    for (const auto& c : cases) {
        TemporaryFolder folder;
        const fs::path file = folder.Path() / "tarn.log";
        const fs::path target = folder.Path() / "target";
        if (c.targetExists) {
            WriteBytes(target, "target\r\n");
            fs::permissions(target,
                            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        }
        std::error_code failed;
        fs::create_symlink(target, folder.Path() / c.linked, failed);
        if (failed) {
            GTEST_SKIP() << "links cannot be made here: " << failed.message();
        }
        if (c.oversizedLog) {
            WriteBytes(file, "old\r\n");
        }
        const LONG written = WriteAlone(file, "record\r\n", c.oversizedLog ? 4 : kTenMiB);
        EXPECT_EQ(written, c.oversizedLog ? 8 : 0) << c.name;
        EXPECT_EQ(fs::exists(target), c.targetExists) << c.name;
        if (c.targetExists) {
            EXPECT_EQ(ReadBytes(target), "target\r\n") << c.name;
            EXPECT_EQ(fs::status(target).permissions() & fs::perms::owner_write, fs::perms::none)
                << c.name;
        }
        if (c.oversizedLog) {
            EXPECT_FALSE(fs::is_symlink(folder.Path() / c.linked)) << c.name;
            EXPECT_EQ(ReadBytes(folder.Path() / c.linked), "old\r\nrecord\r\n") << c.name;
        }
        fs::permissions(target, fs::perms::owner_all, fs::perm_options::add, failed);
    }
}

} // namespace
