#include "temp_folder.h"

#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/synch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using io_test::TempFolder;

HANDLE open_for_writing(const std::u16string& path) {
    return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool mutex_answers(HANDLE mutex) {
    return WaitForSingleObject(mutex, 0) == WAIT_OBJECT_0 && ReleaseMutex(mutex);
}

TEST(Handles, EachCallTakesOnlyItsOwnKindOfObject) {
    TempFolder folder;
    const HANDLE file = open_for_writing(folder.wide("kind.txt"));
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_NE(mutex, nullptr);
    char byte = 'x';
    DWORD done = 0;
    struct Case {
        const char* call;
        std::function<bool()> succeeds;
    };
    const Case cases[] = {
        {"WriteFile on a mutex", [&] { return WriteFile(mutex, &byte, 1, &done, nullptr); }},
        {"ReadFile on a mutex", [&] { return ReadFile(mutex, &byte, 1, &done, nullptr); }},
        {"GetFileSize on a mutex",
         [&] { return GetFileSize(mutex, nullptr) != INVALID_FILE_SIZE; }},
        {"ReleaseMutex on a file", [&] { return ReleaseMutex(file) != FALSE; }},
        {"WaitForSingleObject on a file",
         [&] { return WaitForSingleObject(file, 0) != WAIT_FAILED; }},
    };
    for (const auto& [call, succeeds] : cases) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(succeeds()) << call;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE) << call;
    }
    // Refused calls leave both objects working.
    EXPECT_TRUE(WriteFile(file, &byte, 1, &done, nullptr));
    EXPECT_TRUE(mutex_answers(mutex));
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_TRUE(CloseHandle(mutex));
}

// Many handles open at once, closed out of order: the ones left still reach their objects,
// the closed ones reach nothing, and no value is handed out twice.
TEST(Handles, ManyClosedOutOfOrderLeaveTheRestIntact) {
    constexpr int count = 3000;
    std::vector<HANDLE> open;
    std::set<HANDLE> seen;
    for (int i = 0; i < count; ++i) {
        open.push_back(CreateMutexW(nullptr, FALSE, nullptr));
        ASSERT_NE(open.back(), nullptr);
        ASSERT_TRUE(seen.insert(open.back()).second);
    }
    std::vector<HANDLE> closed;
    // Every third, then runs from the middle and the ends, then the rest backwards.
    const auto close_where = [&](auto chosen) {
        std::vector<HANDLE> kept;
        for (std::size_t i = 0; i < open.size(); ++i) {
            if (chosen(i, open.size())) {
                ASSERT_TRUE(CloseHandle(open[i]));
                closed.push_back(open[i]);
            } else {
                kept.push_back(open[i]);
            }
        }
        open.swap(kept);
        for (const HANDLE handle : open) {
            ASSERT_TRUE(mutex_answers(handle));
        }
        for (const HANDLE handle : closed) {
            ASSERT_EQ(WaitForSingleObject(handle, 0), WAIT_FAILED);
            ASSERT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
            ASSERT_FALSE(CloseHandle(handle));
        }
        for (int i = 0; i < 200; ++i) {
            const HANDLE added = CreateMutexW(nullptr, FALSE, nullptr);
            ASSERT_TRUE(seen.insert(added).second);
            open.push_back(added);
        }
    };
    close_where([](std::size_t i, std::size_t) { return i % 3 == 0; });
    close_where([](std::size_t i, std::size_t n) { return i > n / 3 && i < n / 2; });
    close_where([](std::size_t i, std::size_t n) { return i < 50 || i + 50 >= n; });
    std::reverse(open.begin(), open.end());
    close_where([](std::size_t, std::size_t) { return true; });
    close_where([](std::size_t, std::size_t) { return true; });
}

// Handles opened and closed by the thousand while a few stay open: the numbers go round
// past the long-lived ones many times, which must still answer, each closing once.
TEST(Handles, ShortLivedOnesPassingLongLivedOnes) {
    std::vector<HANDLE> long_lived;
    for (int i = 0; i < 40; ++i) {
        long_lived.push_back(CreateMutexW(nullptr, FALSE, nullptr));
        ASSERT_NE(long_lived.back(), nullptr);
    }
    std::vector<HANDLE> batch;
    for (int round = 0; round < 4000; ++round) {
        for (int i = 0; i < 1 + round % 7; ++i) {
            batch.push_back(CreateMutexW(nullptr, FALSE, nullptr));
        }
        // Closed from the front, the back or the middle out, by round.
        if (round % 3 == 1) {
            std::reverse(batch.begin(), batch.end());
        } else if (round % 3 == 2) {
            std::rotate(batch.begin(), batch.begin() + batch.size() / 2, batch.end());
        }
        for (const HANDLE handle : batch) {
            ASSERT_TRUE(mutex_answers(handle)) << "round " << round;
            ASSERT_TRUE(CloseHandle(handle)) << "round " << round;
            ASSERT_FALSE(CloseHandle(handle)) << "round " << round;
        }
        batch.clear();
        if (round % 100 == 0) {
            for (const HANDLE handle : long_lived) {
                ASSERT_TRUE(mutex_answers(handle)) << "round " << round;
            }
        }
        // Now and then a long-lived one is replaced.
        if (round % 50 == 0) {
            const std::size_t replaced = static_cast<std::size_t>(round / 50) % long_lived.size();
            ASSERT_TRUE(CloseHandle(long_lived[replaced]));
            long_lived[replaced] = CreateMutexW(nullptr, FALSE, nullptr);
        }
    }
    for (const HANDLE handle : long_lived) {
        ASSERT_TRUE(mutex_answers(handle));
        ASSERT_TRUE(CloseHandle(handle));
    }
}

// A handle closed while another thread writes through it: each write either lands in its
// own file or is refused, never in a file opened after it.
TEST(Handles, ClosingWhileAnotherThreadWritesStaysSafe) {
    TempFolder folder;
    for (int round = 0; round < 20; ++round) {
        const std::string name = "writer" + std::to_string(round) + ".txt";
        const HANDLE file = open_for_writing(folder.wide(name));
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        std::atomic<bool> started{false};
        std::atomic<int> other_errors{0};
        std::thread writer([&] {
            const char byte = 'w';
            for (int i = 0; i < 2000; ++i) {
                DWORD done = 0;
                if (!WriteFile(file, &byte, 1, &done, nullptr)) {
                    other_errors.fetch_add(GetLastError() == ERROR_INVALID_HANDLE ? 0 : 1);
                }
                started.store(true);
            }
        });
        while (!started.load()) {
            std::this_thread::yield();
        }
        ASSERT_TRUE(CloseHandle(file));
        // Likely to get the closed file's descriptor number.
        const HANDLE next = open_for_writing(folder.wide("next" + std::to_string(round)));
        ASSERT_NE(next, INVALID_HANDLE_VALUE);
        writer.join();
        EXPECT_TRUE(CloseHandle(next));
        EXPECT_EQ(other_errors.load(), 0) << "a write failed with another error";
        std::ifstream after(folder.file("next" + std::to_string(round)), std::ios::binary);
        EXPECT_EQ(after.peek(), std::ifstream::traits_type::eof()) << "round " << round;
    }
}

} // namespace
