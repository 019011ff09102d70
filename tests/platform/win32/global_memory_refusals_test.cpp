// What our global memory refuses: handles that are no live block, flags it does not
// know, and allocations the failing-allocation hook turns down.
#include "internal/allocation_failure.h"
#include "platform/kernel.h"
#include "platform/unique_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using knobset::platform::UniqueGlobal;

constexpr DWORD kUnsetError = 0xDEAD;

// Every call on a handle that is no block fails with ERROR_INVALID_HANDLE.
void expect_refused(HGLOBAL handle) {
    SetLastError(kUnsetError);
    EXPECT_EQ(GlobalSize(handle), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    SetLastError(kUnsetError);
    EXPECT_EQ(GlobalLock(handle), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    SetLastError(kUnsetError);
    EXPECT_FALSE(GlobalUnlock(handle));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    SetLastError(kUnsetError);
    EXPECT_EQ(GlobalReAlloc(handle, 8, GMEM_MOVEABLE), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    SetLastError(kUnsetError);
    EXPECT_EQ(GlobalFree(handle), handle) << "a failed free answers the handle";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(GlobalMemoryRefusals, AFreedBlockIsNoLongerOne) {
    for (const UINT flags : {GMEM_FIXED, GMEM_MOVEABLE}) {
        SCOPED_TRACE(flags);
        HGLOBAL block = GlobalAlloc(flags, 8);
        ASSERT_NE(block, nullptr);
        ASSERT_EQ(GlobalFree(block), nullptr);
        expect_refused(block);
    }
}

TEST(GlobalMemoryRefusals, AnAddressThatIsNoBlockIsRefused) {
    int local = 0;
    expect_refused(&local);
}

TEST(GlobalMemoryRefusals, AFixedBlockThatMovedLeavesItsOldAddress) {
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, 4);
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "move", 4);
    UniqueGlobal moved(GlobalReAlloc(block, 1 << 20, GMEM_MOVEABLE));
    ASSERT_TRUE(moved);
    ASSERT_NE(moved.Get(), block);
    EXPECT_EQ(std::string(static_cast<const char*>(moved.Get()), 4), "move");
    expect_refused(block);
}

TEST(GlobalMemoryRefusals, UnknownFlagsAreRefused) {
    constexpr UINT kShared = 0x2000;
    constexpr UINT kModify = 0x80;
    SetLastError(kUnsetError);
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE | kShared, 8), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    UniqueGlobal block(GlobalAlloc(GMEM_MOVEABLE, 8));
    ASSERT_TRUE(block);
    SetLastError(kUnsetError);
    EXPECT_EQ(GlobalReAlloc(block.Get(), 16, GMEM_MOVEABLE | kModify), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(GlobalSize(block.Get()), 8u);
}

TEST(GlobalMemoryRefusals, TheFailingAllocationHookTurnsBlocksDown) {
    for (const UINT flags : {GMEM_FIXED, GMEM_MOVEABLE}) {
        SCOPED_TRACE(flags);
        for (const SIZE_T size : {SIZE_T{0}, SIZE_T{8}}) {
            const knobset::platform::FailingAllocations failing(0);
            SetLastError(kUnsetError);
            EXPECT_EQ(GlobalAlloc(flags, size), nullptr);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
        }
    }

    UniqueGlobal block(GlobalAlloc(GMEM_MOVEABLE, 4));
    ASSERT_TRUE(block);
    std::memcpy(GlobalLock(block.Get()), "kept", 4);
    GlobalUnlock(block.Get());
    {
        const knobset::platform::FailingAllocations failing(0);
        EXPECT_EQ(GlobalReAlloc(block.Get(), 64, GMEM_MOVEABLE), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    }
    EXPECT_EQ(GlobalSize(block.Get()), 4u);
    const auto locked = knobset::platform::LockGlobal(block.Get());
    EXPECT_EQ(std::string(static_cast<const char*>(locked.Get().bytes), 4), "kept");
}

} // namespace
