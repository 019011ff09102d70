// Streams on global memory blocks: a stream over a given block works on its bytes, clones
// share the block, and GetHGlobalFromStream hands out the block that holds what was
// written, marshalled interfaces included.
#include "hglobal_stream_support.h"

#include "platform/com.h"
#include "platform/com_ptr.h"
#include "platform/kernel.h"
#include "platform/ref_counted.h"
#include "platform/unique_memory.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using knobset::platform::ComPtr;
using knobset::platform::UniqueGlobal;
using namespace knobset::test;

TEST(CreateStreamOnHGlobal, AStreamOnAGivenBlockReadsItsBytesAndWritesIntoIt) {
    UniqueGlobal block = block_holding("hello world");
    ComPtr<IStream> stream;
    // With FALSE the block stays with the UniqueGlobal, which frees it at the end of the test;
    // TRUE would give it a second owner.
    ASSERT_EQ(CreateStreamOnHGlobal(block.Get(), FALSE, stream.Put()), S_OK);
    EXPECT_EQ(stream_size(stream.Get()), 11u) << "the stream's size is the block's";
    EXPECT_EQ(read_from(stream.Get(), 5), "hello") << "a new stream starts at the start";

    // The read left the position at 5, so without going back the J would replace the space and not
    // the h.
    seek(stream.Get(), 0, STREAM_SEEK_SET);
    write_to(stream.Get(), "J");
    EXPECT_EQ(bytes_of(block.Get()), "Jello world") << "writes land in the block";

    seek(stream.Get(), 0, STREAM_SEEK_END);
    // Two bytes written at the end take the block from 11 to 13, so it has to be reallocated.
    write_to(stream.Get(), "!!");
    HGLOBAL current = nullptr;
    ASSERT_EQ(GetHGlobalFromStream(stream.Get(), &current), S_OK);
    EXPECT_EQ(current, block.Get()) << "a moveable block keeps its handle as it grows";
    EXPECT_EQ(bytes_of(current), "Jello world!!");

    stream.Reset();
    EXPECT_EQ(bytes_of(block.Get()), "Jello world!!")
        << "without deleting on release, the block outlives the stream";
}

TEST(CreateStreamOnHGlobal, WithoutABlockStartsEmptyOnAMoveableBlockOfItsOwn) {
    ComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()), S_OK);
    HGLOBAL block = nullptr;
    ASSERT_EQ(GetHGlobalFromStream(stream.Get(), &block), S_OK);
    ASSERT_NE(block, nullptr);
    // The block exists from the start, before anything is written, with a size of exactly 0.
    EXPECT_EQ(GlobalSize(block), 0u);

    write_to(stream.Get(), "grown");
    // Asked for again because a handle fetched before a write need not be the current one after
    // it.
    ASSERT_EQ(GetHGlobalFromStream(stream.Get(), &block), S_OK);
    EXPECT_EQ(bytes_of(block), "grown");
    const auto locked = knobset::platform::LockGlobal(block);
    // For a fixed block the handle is the address of its bytes; a lock that gives a different
    // address shows a moveable one.
    EXPECT_NE(locked.Get().bytes, block) << "the block is a moveable one";
}

TEST(CreateStreamOnHGlobal, ClonesShareTheBlockUntilTheLastGoes) {
    ComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()), S_OK);
    write_to(stream.Get(), "abc");
    ComPtr<IStream> clone;
    ASSERT_EQ(stream->Clone(clone.Put()), S_OK);
    // A clone starts at the position its original had, here 3, so these bytes follow "abc" and do
    // not overwrite it.
    write_to(clone.Get(), "def");

    HGLOBAL ofStream = nullptr;
    HGLOBAL ofClone = nullptr;
    ASSERT_EQ(GetHGlobalFromStream(stream.Get(), &ofStream), S_OK);
    ASSERT_EQ(GetHGlobalFromStream(clone.Get(), &ofClone), S_OK);
    EXPECT_EQ(ofClone, ofStream);
    EXPECT_EQ(bytes_of(ofStream), "abcdef");
    EXPECT_EQ(stream_size(stream.Get()), 6u) << "the clone's growth is the stream's";

    stream.Reset();
    // The clone stood at 6 after its write, so it has to go back to read everything; 10 bytes are
    // asked for and the 6 there are come back.
    seek(clone.Get(), 0, STREAM_SEEK_SET);
    EXPECT_EQ(read_from(clone.Get(), 10), "abcdef") << "the clone keeps the block alive";
}

TEST(GetHGlobalFromStream, RefusesNullsAndStreamsOfOtherMakes) {
    ComPtr<IStream> ours;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, ours.Put()), S_OK);
    // Declared outside the table so that its count can be checked after all the rows have run.
    OtherStream other;
    struct Case {
        const char* name;
        IStream* stream;
        bool withResult;
    };
    const Case cases[] = {
        {"no stream", nullptr, true},
        {"no place for the result", ours.Get(), false},
        {"a stream not on a global block", &other, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Filled with its own address, a value that is not null but no global block either, so the
        // calls do not start from a tidy result.
        HGLOBAL block = &block;
        EXPECT_EQ(GetHGlobalFromStream(row.stream, row.withResult ? &block : nullptr),
                  E_INVALIDARG);
    }
    // To find out whose stream it is, a call may query the object for interfaces; this catches a
    // reference left behind on the way to the refusal.
    EXPECT_EQ(other.references(), 1u) << "every reference taken was given back";
}

class MarshalledBlockTest : public ::testing::Test {
protected:
    // S_FALSE, for a thread already initialised, is accepted as well, since it too has to be
    // matched by a CoUninitialize.
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))); }
    void TearDown() override { CoUninitialize(); }
};

// What a host does to hand an interface to another process: marshal it into a stream,
// take the stream's block and pass on its bytes; the receiver puts them in a block of
// its own and unmarshals from a stream over that.
TEST_F(MarshalledBlockTest, TheBlockHoldsWhatUnmarshalsElsewhere) {
    // Adopt takes over the reference the new object is born with, so nothing has to be released by
    // hand.
    const auto object = ComPtr<IUnknown>::Adopt(new PlainObject);
    ComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()), S_OK);
    // MSHLFLAGS_NORMAL allows the data to be unmarshalled once. That is why the original stream is
    // only read as bytes below, and the single unmarshalling is left to the receiver.
    ASSERT_EQ(CoMarshalInterface(stream.Get(), IID_IUnknown, object.Get(), MSHCTX_INPROC, nullptr,
                                 MSHLFLAGS_NORMAL),
              S_OK);
    // Moving by 0 from the current position tells how many bytes the marshalling wrote, as the
    // stream began empty.
    const ULONGLONG written = seek(stream.Get(), 0, STREAM_SEEK_CUR);
    ASSERT_GT(written, 0u);

    HGLOBAL block = nullptr;
    ASSERT_EQ(GetHGlobalFromStream(stream.Get(), &block), S_OK);
    // The sizes must match exactly: a host passes on the whole block, and spare room at its end
    // would travel along as part of the data.
    ASSERT_EQ(GlobalSize(block), written);
    const std::string bytes = bytes_of(block);
    seek(stream.Get(), 0, STREAM_SEEK_SET);
    EXPECT_EQ(read_from(stream.Get(), static_cast<ULONG>(written)), bytes);

    // A block of its own, filled only from the bytes, stands in for the receiving process; nothing
    // of the first stream is used.
    UniqueGlobal copy = block_holding(bytes);
    ComPtr<IStream> received;
    ASSERT_EQ(CreateStreamOnHGlobal(copy.Get(), TRUE, received.Put()), S_OK);
    // The receiving stream was created with TRUE and frees the block, so the first owner has to
    // let go.
    copy.Detach();
    ComPtr<IUnknown> unmarshalled;
    ASSERT_EQ(CoUnmarshalInterface(received.Get(), IID_IUnknown, unmarshalled.PutVoid()), S_OK);
    EXPECT_EQ(unmarshalled.Get(), object.Get());
}

} // namespace
