#include "io_child.h"
#include "lock_folder.h"
#include "temp_folder.h"

#include "platform/kernel.h"
#include "platform/synch.h"
#include "platform/unique_handle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using io_test::ChildProcess;
using io_test::TempFolder;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::u16string wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

using MutexHandle = knobset::platform::UniqueHandle;

// The lock folder every named mutex of this user uses.
fs::path lock_folder() {
    const int folder = knobset::win32::open_lock_folder();
    if (folder < 0) {
        return {};
    }
    const fs::path path = fs::read_symlink("/proc/self/fd/" + std::to_string(folder));
    ::close(folder);
    return path;
}

// Adds 1 to the number in counter, rounds times under the mutex, while child counts in
// the same way; the number at the end.
long count_alongside(ChildProcess& child, const std::u16string& name, const std::string& counter,
                     int rounds) {
    MutexHandle mutex(CreateMutexW(nullptr, FALSE, name.c_str()));
    for (int round = 0; round < rounds; ++round) {
        if (WaitForSingleObject(mutex.Get(), 10000) != WAIT_OBJECT_0) {
            return -1;
        }
        long value = 0;
        std::ifstream(counter) >> value;
        std::this_thread::yield();
        std::ofstream(counter) << value + 1 << "\n";
        ReleaseMutex(mutex.Get());
    }
    if (child.wait(30s) != 0) {
        return -1;
    }
    long total = 0;
    std::ifstream(counter) >> total;
    return total;
}

// Names of their own, and a temporary folder, for every test.
class NamedMutex : public testing::Test {
protected:
    std::u16string unique_name(const std::string& stem) const {
        return wide(stem + "-" + std::to_string(::getpid()) + "-" +
                    runtime_.path().filename().string());
    }

    TempFolder runtime_;
};

TEST_F(NamedMutex, SameNameIsOneObjectInTheProcess) {
    const auto name = unique_name("same");
    MutexHandle first(CreateMutexW(nullptr, FALSE, name.c_str()));
    ASSERT_NE(first.Get(), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    MutexHandle second(CreateMutexW(nullptr, FALSE, name.c_str()));
    ASSERT_NE(second.Get(), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_NE(first.Get(), second.Get());
    MutexHandle opened(OpenMutexW(SYNCHRONIZE, FALSE, name.c_str()));
    EXPECT_NE(opened.Get(), nullptr);

    // Owning it through one handle is owning it through all.
    ASSERT_EQ(WaitForSingleObject(first.Get(), 0), WAIT_OBJECT_0);
    std::thread other([&] { EXPECT_EQ(WaitForSingleObject(second.Get(), 0), WAIT_TIMEOUT); });
    other.join();
    EXPECT_TRUE(ReleaseMutex(opened.Get()));

    EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, unique_name("never").c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(NamedMutex, RecursiveOwnershipAndOnlyTheOwnerReleases) {
    MutexHandle mutex(CreateMutexW(nullptr, TRUE, unique_name("recursive").c_str()));
    ASSERT_EQ(WaitForSingleObject(mutex.Get(), INFINITE), WAIT_OBJECT_0);

    std::thread stranger([&] {
        EXPECT_FALSE(ReleaseMutex(mutex.Get()));
        EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
        EXPECT_EQ(WaitForSingleObject(mutex.Get(), 20), WAIT_TIMEOUT);
    });
    stranger.join();

    EXPECT_TRUE(ReleaseMutex(mutex.Get()));
    // Still owned once more (the initial ownership).
    std::thread still_blocked(
        [&] { EXPECT_EQ(WaitForSingleObject(mutex.Get(), 0), WAIT_TIMEOUT); });
    still_blocked.join();
    EXPECT_TRUE(ReleaseMutex(mutex.Get()));
    EXPECT_FALSE(ReleaseMutex(mutex.Get()));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
}

TEST_F(NamedMutex, AnotherThreadWaitsUntilRelease) {
    MutexHandle mutex(CreateMutexW(nullptr, FALSE, unique_name("wait").c_str()));
    ASSERT_EQ(WaitForSingleObject(mutex.Get(), INFINITE), WAIT_OBJECT_0);
    std::atomic<bool> acquired = false;
    std::thread waiter([&] {
        EXPECT_EQ(WaitForSingleObject(mutex.Get(), INFINITE), WAIT_OBJECT_0);
        acquired = true;
        ReleaseMutex(mutex.Get());
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(acquired);
    EXPECT_TRUE(ReleaseMutex(mutex.Get()));
    waiter.join();
    EXPECT_TRUE(acquired);
}

TEST_F(NamedMutex, TimeoutsAreBounded) {
    MutexHandle mutex(CreateMutexW(nullptr, TRUE, unique_name("timeout").c_str()));
    std::thread waiter([&] {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(WaitForSingleObject(mutex.Get(), 100), WAIT_TIMEOUT);
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_GE(waited, 90ms);
        EXPECT_LT(waited, 5s);
    });
    waiter.join();
    EXPECT_TRUE(ReleaseMutex(mutex.Get()));
}

TEST_F(NamedMutex, AThreadEndingWhileOwningAbandonsIt) {
    for (const auto& name : {unique_name("abandoned"), std::u16string()}) {
        MutexHandle mutex(CreateMutexW(nullptr, FALSE, name.empty() ? nullptr : name.c_str()));
        std::thread owner([&] { EXPECT_EQ(WaitForSingleObject(mutex.Get(), 0), WAIT_OBJECT_0); });
        owner.join();
        EXPECT_EQ(WaitForSingleObject(mutex.Get(), 1000), WAIT_ABANDONED);
        EXPECT_TRUE(ReleaseMutex(mutex.Get()));
        EXPECT_EQ(WaitForSingleObject(mutex.Get(), 0), WAIT_OBJECT_0);
        EXPECT_TRUE(ReleaseMutex(mutex.Get()));
    }
}

TEST_F(NamedMutex, ExcludesAnotherProcess) {
    const auto name = unique_name("count");
    const std::string counter = runtime_.file("counter");
    std::ofstream(counter) << "0\n";
    const std::string narrow_name(name.begin(), name.end());
    constexpr int rounds = 200;
    ChildProcess child({"count", narrow_name, counter, std::to_string(rounds)});
    EXPECT_EQ(count_alongside(child, name, counter, rounds), 2 * rounds);
}

TEST_F(NamedMutex, AKilledHolderAbandonsIt) {
    const auto name = unique_name("killed");
    ChildProcess child({"hold", std::string(name.begin(), name.end())});
    ASSERT_EQ(child.read_line(10s), "held");
    MutexHandle mutex(CreateMutexW(nullptr, FALSE, name.c_str()));
    EXPECT_EQ(WaitForSingleObject(mutex.Get(), 100), WAIT_TIMEOUT);
    child.kill();
    EXPECT_EQ(WaitForSingleObject(mutex.Get(), 5000), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(mutex.Get()));
    // Released properly this time: the next owner is told nothing.
    EXPECT_EQ(WaitForSingleObject(mutex.Get(), 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex.Get()));
}

TEST_F(NamedMutex, ProcessesOfOtherSessionsShareTheLockFolder) {
    // A desktop session and a job started without one see different environments.
    TempFolder session;
    ::setenv("XDG_RUNTIME_DIR", session.path().c_str(), 1);
    const auto name = unique_name("sessions");
    const std::string counter = runtime_.file("counter");
    std::ofstream(counter) << "0\n";
    constexpr int rounds = 200;
    ChildProcess child(
        {"count", std::string(name.begin(), name.end()), counter, std::to_string(rounds)});
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(count_alongside(child, name, counter, rounds), 2 * rounds);
    EXPECT_FALSE(fs::exists(session.path() / "knobset"));
}

TEST_F(NamedMutex, InitialOwnershipIsNotGrantedWhileAnotherProcessHoldsIt) {
    const auto name = unique_name("initial");
    ChildProcess child({"hold", std::string(name.begin(), name.end())});
    ASSERT_EQ(child.read_line(10s), "held");
    MutexHandle mutex(CreateMutexW(nullptr, TRUE, name.c_str()));
    ASSERT_NE(mutex.Get(), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(ReleaseMutex(mutex.Get()));
}

TEST_F(NamedMutex, LockFolderIsPrivateAndRepaired) {
    const fs::path folder = runtime_.path() / "knobset";
    const int created = knobset::win32::open_private_folder(folder);
    ASSERT_GE(created, 0);
    ::close(created);
    struct stat status {};
    ASSERT_EQ(::stat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    ::chmod(folder.c_str(), 0755);
    const int repaired = knobset::win32::open_private_folder(folder);
    ASSERT_GE(repaired, 0);
    ::close(repaired);
    ASSERT_EQ(::stat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    ASSERT_EQ(::stat(lock_folder().c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, ::geteuid());
    EXPECT_EQ(status.st_mode & 0777, 0700u);
}

TEST_F(NamedMutex, UnsafeLockFoldersAreRefused) {
    const fs::path elsewhere = runtime_.path() / "elsewhere";
    fs::create_directory(elsewhere);
    const fs::path link = runtime_.path() / "link";
    fs::create_directory_symlink(elsewhere, link);
    const fs::path file = runtime_.path() / "file";
    std::ofstream(file) << "not a folder";
    const fs::path theirs = runtime_.path() / "theirs";
    fs::create_directory(theirs);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    }
    for (const auto& [path, what] :
         {std::pair{link, "a link to a folder"}, std::pair{file, "a file"},
          std::pair{theirs, "a folder of another user"}}) {
        if (path == theirs && !root) {
            continue; // a folder of another owner needs root to set up
        }
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(knobset::win32::open_private_folder(path), -1) << what;
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << what;
    }
    struct stat status {};
    ASSERT_EQ(::stat(elsewhere.c_str(), &status), 0);
    EXPECT_NE(status.st_mode & 0777, 0700u) << "the link's target keeps its mode";
}

TEST_F(NamedMutex, NamesCannotLeaveTheLockFolder) {
    const std::u16string names[] = {u"../../escape", u"a/b", u"..", u".", u"x\\..\\y", u"%2F"};
    const fs::path folder = lock_folder();
    ASSERT_FALSE(folder.empty());
    for (const auto& name : names) {
        const std::string file = knobset::win32::lock_file_name(name);
        EXPECT_EQ(file.find('/'), std::string::npos);
        EXPECT_NE(file, "..");
        EXPECT_NE(file, ".");
        MutexHandle mutex(CreateMutexW(nullptr, FALSE, name.c_str()));
        ASSERT_EQ(WaitForSingleObject(mutex.Get(), 1000), WAIT_OBJECT_0);
        EXPECT_TRUE(fs::exists(folder / file));
        EXPECT_TRUE(ReleaseMutex(mutex.Get()));
    }
    EXPECT_NE(knobset::win32::lock_file_name(u"a/b"), knobset::win32::lock_file_name(u"a\\b"));
    EXPECT_NE(knobset::win32::lock_file_name(u"a%002Fb"), knobset::win32::lock_file_name(u"a/b"));
    const std::u16string long_name(300, u'x');
    EXPECT_LT(knobset::win32::lock_file_name(long_name).size(), 100u);
}

} // namespace
