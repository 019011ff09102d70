// Global memory blocks: what GlobalAlloc hands out, lock counts, reallocation and
// freeing, with the results and last errors the calls document.
#include "platform/kernel.h"
#include "platform/unique_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

using knobset::platform::UniqueGlobal;

// More than any allocator can give.
constexpr SIZE_T kImpossibleSize = std::numeric_limits<SIZE_T>::max() - 0xFFFF;
constexpr DWORD kUnsetError = 0xDEAD;

std::string bytes_of(const void* memory, SIZE_T size) {
    return std::string(static_cast<const char*>(memory), size);
}

struct AllocationCase {
    const char* name;
    UINT flags;
    SIZE_T bytes;
    bool moveable;
    bool zeroed;
};

const AllocationCase kAllocations[] = {
    {"fixed", GMEM_FIXED, 24, false, false},
    {"fixed, zeroed (GPTR)", GPTR, 24, false, true},
    {"fixed, zeroed by flag", GMEM_FIXED | GMEM_ZEROINIT, 4096, false, true},
    {"moveable", GMEM_MOVEABLE, 24, true, false},
    {"moveable, zeroed (GHND)", GHND, 24, true, true},
    {"moveable, zeroed by flag", GMEM_MOVEABLE | GMEM_ZEROINIT, 4096, true, true},
};

TEST(GlobalAlloc, HandsOutBlocksOfTheSizeAsked) {
    for (const AllocationCase& row : kAllocations) {
        SCOPED_TRACE(row.name);
        UniqueGlobal block(GlobalAlloc(row.flags, row.bytes));
        ASSERT_TRUE(block);
        EXPECT_EQ(GlobalSize(block.Get()), row.bytes);

        void* bytes = GlobalLock(block.Get());
        ASSERT_NE(bytes, nullptr);
        if (row.moveable) {
            EXPECT_NE(bytes, block.Get()) << "a moveable handle is not the block's address";
        } else {
            EXPECT_EQ(bytes, block.Get()) << "a fixed block's handle is its address";
        }
        if (row.zeroed) {
            EXPECT_EQ(bytes_of(bytes, row.bytes), std::string(row.bytes, '\0'));
        }
        std::memset(bytes, 'k', row.bytes);

        SetLastError(kUnsetError);
        if (row.moveable) {
            EXPECT_FALSE(GlobalUnlock(block.Get())) << "the last unlock answers FALSE";
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
        } else {
            EXPECT_TRUE(GlobalUnlock(block.Get())) << "a fixed block is never locked";
        }
        const void* again = GlobalLock(block.Get());
        EXPECT_EQ(bytes_of(again, row.bytes), std::string(row.bytes, 'k'));
        GlobalUnlock(block.Get());

        EXPECT_EQ(GlobalFree(block.Detach()), nullptr);
    }
}

TEST(GlobalAlloc, AnEmptyMoveableBlockHasNoBytesToLock) {
    UniqueGlobal block(GlobalAlloc(GMEM_MOVEABLE, 0));
    ASSERT_TRUE(block);
    EXPECT_EQ(GlobalSize(block.Get()), 0u);
    SetLastError(kUnsetError);
    EXPECT_EQ(GlobalLock(block.Get()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISCARDED));
    SetLastError(kUnsetError);
    EXPECT_FALSE(GlobalUnlock(block.Get())) << "nothing was locked";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
    EXPECT_EQ(GlobalFree(block.Detach()), nullptr);
}

// (Its size may be rounded up, as GlobalSize's may be in general.)
TEST(GlobalAlloc, AnEmptyFixedBlockIsStillABlockOfItsOwn) {
    UniqueGlobal first(GlobalAlloc(GMEM_FIXED, 0));
    UniqueGlobal second(GlobalAlloc(GMEM_FIXED, 0));
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_NE(first.Get(), second.Get());
    EXPECT_EQ(GlobalLock(first.Get()), first.Get());
    EXPECT_EQ(GlobalFree(first.Detach()), nullptr);
}

TEST(GlobalAlloc, RunningOutOfMemoryIsNullWithItsError) {
    for (const UINT flags : {GMEM_FIXED, GMEM_MOVEABLE, GHND}) {
        SCOPED_TRACE(flags);
        SetLastError(kUnsetError);
        EXPECT_EQ(GlobalAlloc(flags, kImpossibleSize), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    }
}

TEST(GlobalLock, CountsLocksOnMoveableBlocks) {
    UniqueGlobal block(GlobalAlloc(GMEM_MOVEABLE, 8));
    ASSERT_TRUE(block);
    void* first = GlobalLock(block.Get());
    void* second = GlobalLock(block.Get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(second, first);
    EXPECT_TRUE(GlobalUnlock(block.Get())) << "one lock is left";
    SetLastError(kUnsetError);
    EXPECT_FALSE(GlobalUnlock(block.Get()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR)) << "the last unlock is no failure";
    SetLastError(kUnsetError);
    EXPECT_FALSE(GlobalUnlock(block.Get()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
}

TEST(GlobalFree, FreesLockedBlocksAndAcceptsNull) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 8);
    ASSERT_NE(block, nullptr);
    ASSERT_NE(GlobalLock(block), nullptr);
    EXPECT_EQ(GlobalFree(block), nullptr);
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

// Fills a block of the given kind with "abcdef", reallocates it and reads it back.
struct ReallocationCase {
    const char* name;
    UINT allocation;
    SIZE_T newSize;
    UINT flags;
    std::string expected; // what the block holds after, '?' for bytes of no fixed value
    bool sameHandle;
};

const ReallocationCase kReallocations[] = {
    {"moveable grows", GMEM_MOVEABLE, 9, GMEM_MOVEABLE, "abcdef???", true},
    {"moveable grows zeroed", GMEM_MOVEABLE, 9, GMEM_MOVEABLE | GMEM_ZEROINIT,
     std::string("abcdef\0\0\0", 9), true},
    {"moveable grows without leave to move", GMEM_MOVEABLE, 9, GMEM_ZEROINIT,
     std::string("abcdef\0\0\0", 9), true},
    {"moveable shrinks", GMEM_MOVEABLE, 3, GMEM_MOVEABLE, "abc", true},
    {"fixed shrinks in place", GMEM_FIXED, 3, 0, "abc", true},
    {"fixed moves to grow", GMEM_FIXED, 100000, GMEM_MOVEABLE | GMEM_ZEROINIT,
     "abcdef" + std::string(100000 - 6, '\0'), false},
};

TEST(GlobalReAlloc, KeepsTheBytesAndTheHandleOfMoveableBlocks) {
    for (const ReallocationCase& row : kReallocations) {
        SCOPED_TRACE(row.name);
        HGLOBAL original = GlobalAlloc(row.allocation, 6);
        ASSERT_NE(original, nullptr);
        std::memcpy(GlobalLock(original), "abcdef", 6);
        GlobalUnlock(original);

        UniqueGlobal block(GlobalReAlloc(original, row.newSize, row.flags));
        if (!block) {
            GlobalFree(original);
        }
        ASSERT_TRUE(block) << GetLastError();
        if (row.sameHandle) {
            EXPECT_EQ(block.Get(), original);
        }
        ASSERT_EQ(GlobalSize(block.Get()), row.newSize);
        const auto locked = knobset::platform::LockGlobal(block.Get());
        ASSERT_NE(locked.Get().bytes, nullptr);
        const std::string held = bytes_of(locked.Get().bytes, row.newSize);
        for (std::size_t i = 0; i < row.expected.size(); ++i) {
            if (row.expected[i] != '?') {
                ASSERT_EQ(held[i], row.expected[i]) << "at " << i;
            }
        }
    }
}

TEST(GlobalReAlloc, AMoveableBlockOfSizeZeroKeepsItsHandleAndGrowsAgain) {
    UniqueGlobal block(GlobalAlloc(GMEM_MOVEABLE, 16));
    ASSERT_TRUE(block);
    ASSERT_EQ(GlobalReAlloc(block.Get(), 0, GMEM_MOVEABLE), block.Get());
    EXPECT_EQ(GlobalSize(block.Get()), 0u);
    EXPECT_EQ(GlobalLock(block.Get()), nullptr);

    ASSERT_EQ(GlobalReAlloc(block.Get(), 4, GMEM_MOVEABLE | GMEM_ZEROINIT), block.Get());
    EXPECT_EQ(GlobalSize(block.Get()), 4u);
    const auto locked = knobset::platform::LockGlobal(block.Get());
    ASSERT_NE(locked.Get().bytes, nullptr);
    EXPECT_EQ(bytes_of(locked.Get().bytes, 4), std::string(4, '\0'));
}

TEST(GlobalReAlloc, AFailureLeavesTheBlockAsItWas) {
    for (const UINT allocation : {GMEM_FIXED, GMEM_MOVEABLE}) {
        SCOPED_TRACE(allocation);
        UniqueGlobal block(GlobalAlloc(allocation, 4));
        ASSERT_TRUE(block);
        std::memcpy(GlobalLock(block.Get()), "kept", 4);
        GlobalUnlock(block.Get());

        SetLastError(kUnsetError);
        EXPECT_EQ(GlobalReAlloc(block.Get(), kImpossibleSize, GMEM_MOVEABLE), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
        EXPECT_EQ(GlobalSize(block.Get()), 4u);
        const auto locked = knobset::platform::LockGlobal(block.Get());
        EXPECT_EQ(bytes_of(locked.Get().bytes, 4), "kept");
    }
}

TEST(GlobalReAlloc, BlocksThatMayNotMoveGrowOnlyInPlace) {
    UniqueGlobal fixed(GlobalAlloc(GMEM_FIXED, 16));
    UniqueGlobal locked(GlobalAlloc(GMEM_MOVEABLE, 16));
    ASSERT_TRUE(fixed);
    ASSERT_TRUE(locked);
    void* bytes = GlobalLock(locked.Get());
    ASSERT_NE(bytes, nullptr);
    for (HGLOBAL block : {fixed.Get(), locked.Get()}) {
        SetLastError(kUnsetError);
        EXPECT_EQ(GlobalReAlloc(block, 1 << 20, 0), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
        EXPECT_EQ(GlobalSize(block), 16u);
    }
    EXPECT_EQ(GlobalLock(locked.Get()), bytes) << "the locked block did not move";
    GlobalUnlock(locked.Get());
    GlobalUnlock(locked.Get());
}

// Many threads at once, each on blocks of its own: every block keeps exactly its bytes.
TEST(GlobalMemory, BlocksOfManyThreadsStayApart) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 300;
    std::vector<int> corrupted(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &corrupted] {
            const char mark = static_cast<char>('a' + t);
            for (int round = 0; round < kRounds; ++round) {
                const SIZE_T size = 16 + static_cast<SIZE_T>(round % 7) * 40;
                UniqueGlobal block(GlobalAlloc(GMEM_MOVEABLE, size));
                if (!block) {
                    ++corrupted[t];
                    continue;
                }
                std::memset(GlobalLock(block.Get()), mark, size);
                GlobalUnlock(block.Get());
                if (GlobalReAlloc(block.Get(), size * 2, GMEM_MOVEABLE) != block.Get()) {
                    ++corrupted[t];
                    continue;
                }
                const auto locked = knobset::platform::LockGlobal(block.Get());
                if (GlobalSize(block.Get()) != size * 2 ||
                    bytes_of(locked.Get().bytes, size) != std::string(size, mark)) {
                    ++corrupted[t];
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(corrupted, std::vector<int>(kThreads, 0));
}

} // namespace
