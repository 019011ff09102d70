// Deleting on release, shown through our global memory, which refuses a freed handle
// (it never hands one out again) instead of reading freed memory.
#include "hglobal_stream_support.h"

#include "platform/com.h"
#include "platform/com_ptr.h"
#include "platform/kernel.h"
#include "platform/unique_memory.h"

#include <gtest/gtest.h>

namespace {

using knobset::platform::ComPtr;
using knobset::platform::UniqueGlobal;
using namespace knobset::test;

// GlobalSize gives 0 both for an empty block and for a bad handle, and only the last error tells
// them apart. It is cleared first because a success need not reset it, and an old error would make
// an empty block look freed.
bool is_block(HGLOBAL handle) {
    SetLastError(NO_ERROR);
    return GlobalSize(handle) != 0 || GetLastError() != ERROR_INVALID_HANDLE;
}

TEST(DeleteOnRelease, TheLastStreamOverTheBlockFreesIt) {
    for (const bool given : {false, true}) {
        SCOPED_TRACE(given ? "a given block" : "a block of the stream's own");
        UniqueGlobal block = given ? block_holding("abc") : UniqueGlobal();
        ComPtr<IStream> stream;
        // An empty UniqueGlobal passes a null handle, which asks the stream to make its own block.
        ASSERT_EQ(CreateStreamOnHGlobal(block.Get(), TRUE, stream.Put()), S_OK);
        // The stream owns the block from here on. Let go only after the creation succeeded:
        // earlier, a failure would leak it, and without this line it would be freed twice.
        block.Detach();
        write_to(stream.Get(), "xyz");
        ComPtr<IStream> clone;
        ASSERT_EQ(stream->Clone(clone.Put()), S_OK);
        HGLOBAL handle = nullptr;
        // Asked for after the writing, because growth can change the handle; this one is only
        // borrowed and must not be freed here.
        ASSERT_EQ(GetHGlobalFromStream(stream.Get(), &handle), S_OK);

        stream.Reset();
        EXPECT_TRUE(is_block(handle)) << "the clone still works on it";
        clone.Reset();
        EXPECT_FALSE(is_block(handle));
    }
}

TEST(DeleteOnRelease, WithoutItTheBlockMadeForTheStreamIsTheCallers) {
    ComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, FALSE, stream.Put()), S_OK);
    write_to(stream.Get(), "kept");
    UniqueGlobal block;
    // The handle goes straight into an owner, since with FALSE no stream will ever free it.
    ASSERT_EQ(GetHGlobalFromStream(stream.Get(), block.Put()), S_OK);
    stream.Reset();
    ASSERT_TRUE(is_block(block.Get()));
    EXPECT_EQ(bytes_of(block.Get()), "kept");
}

// The stream takes the handle GlobalReAlloc answers: a fixed block moves as it grows, and
// the block freed on release is the moved one.
TEST(DeleteOnRelease, AFixedBlockThatMovedIsFreedWhereItWent) {
    HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 2);
    ASSERT_NE(fixed, nullptr);
    ComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(fixed, TRUE, stream.Put()), S_OK);
    // Appending keeps the 2 bytes already there, so the block ends at 1048576 + 2 = 1048578 bytes.
    seek(stream.Get(), 0, STREAM_SEEK_END);
    write_to(stream.Get(), std::string(1 << 20, 'm'));
    HGLOBAL moved = nullptr;
    ASSERT_EQ(GetHGlobalFromStream(stream.Get(), &moved), S_OK);
    // If the block had grown in place, the checks below would show nothing about following a move.
    ASSERT_NE(moved, fixed);
    EXPECT_FALSE(is_block(fixed));
    EXPECT_EQ(GlobalSize(moved), (1u << 20) + 2);

    stream.Reset();
    EXPECT_FALSE(is_block(moved));
}

TEST(CreateStreamOnHGlobal, RefusesWhatIsNoGlobalBlock) {
    int notABlock = 0;
    // Starts as a non-null pointer, so that null afterwards proves the refusal cleared it.
    IStream* stream = reinterpret_cast<IStream*>(&notABlock);
    EXPECT_EQ(CreateStreamOnHGlobal(&notABlock, TRUE, &stream), E_INVALIDARG);
    EXPECT_EQ(stream, nullptr);
}

} // namespace
