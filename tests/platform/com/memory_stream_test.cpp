// The memory stream that marshalling writes into.
#include "hglobal_stream_support.h"

#include "platform/com.h"
#include "platform/com_ptr.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using knobset::platform::ComPtr;

class MemoryStreamTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream_.Put()), S_OK); }

    static LARGE_INTEGER offset(LONGLONG value) {
        LARGE_INTEGER result{};
        result.QuadPart = value;
        return result;
    }
    ULONGLONG seek(LONGLONG move, DWORD origin) {
        return knobset::test::seek(stream_.Get(), move, origin);
    }
    static std::string read(IStream* stream, ULONG size) {
        return knobset::test::read_from(stream, size);
    }
    void write(const std::string& text) { knobset::test::write_to(stream_.Get(), text); }
    ULONGLONG size() {
        STATSTG statistics{};
        EXPECT_EQ(stream_->Stat(&statistics, STATFLAG_NONAME), S_OK);
        EXPECT_EQ(statistics.type, static_cast<DWORD>(STGTY_STREAM));
        return statistics.cbSize.QuadPart;
    }

    ComPtr<IStream> stream_;
};

TEST_F(MemoryStreamTest, ReadsBackWhatWasWrittenFromAnyOrigin) {
    write("hello world");
    EXPECT_EQ(seek(6, STREAM_SEEK_SET), 6u);
    EXPECT_EQ(read(stream_.Get(), 5), "world");
    EXPECT_EQ(read(stream_.Get(), 5), "") << "at the end a read gives nothing, successfully";
    EXPECT_EQ(seek(-5, STREAM_SEEK_END), 6u);
    EXPECT_EQ(seek(-6, STREAM_SEEK_CUR), 0u);
    EXPECT_EQ(read(stream_.Get(), 100), "hello world");
}

TEST_F(MemoryStreamTest, RefusesToSeekBeforeTheStart) {
    write("abc");
    ULARGE_INTEGER position{};
    EXPECT_EQ(stream_->Seek(offset(-4), STREAM_SEEK_END, &position), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(stream_->Seek(offset(0), 7, &position), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(seek(0, STREAM_SEEK_CUR), 3u) << "a refused seek does not move";
}

TEST_F(MemoryStreamTest, WritingPastTheEndFillsWithZeros) {
    write("ab");
    seek(4, STREAM_SEEK_SET);
    write("c");
    EXPECT_EQ(size(), 5u);
    seek(0, STREAM_SEEK_SET);
    EXPECT_EQ(read(stream_.Get(), 5), std::string("ab\0\0c", 5));
}

TEST_F(MemoryStreamTest, SetSizeTruncatesAndExtends) {
    write("abcdef");
    ULARGE_INTEGER newSize{};
    newSize.QuadPart = 2;
    ASSERT_EQ(stream_->SetSize(newSize), S_OK);
    EXPECT_EQ(size(), 2u);
    seek(0, STREAM_SEEK_SET);
    EXPECT_EQ(read(stream_.Get(), 10), "ab");
}

TEST_F(MemoryStreamTest, ASizePastWhatMemoryCanHoldIsAFullMedium) {
    write("kept");
    ULARGE_INTEGER huge{};
    huge.QuadPart = ~0ULL;
    EXPECT_EQ(stream_->SetSize(huge), STG_E_MEDIUMFULL);
    EXPECT_EQ(seek(std::numeric_limits<LONGLONG>::max(), STREAM_SEEK_SET),
              static_cast<ULONGLONG>(std::numeric_limits<LONGLONG>::max()));
    ULONG written = 1;
    EXPECT_EQ(stream_->Write("x", 1, &written), STG_E_MEDIUMFULL);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(size(), 4u) << "a refused size leaves the bytes as they were";
}

TEST_F(MemoryStreamTest, ClonesShareBytesButNotPosition) {
    write("shared");
    seek(2, STREAM_SEEK_SET);
    ComPtr<IStream> clone;
    ASSERT_EQ(stream_->Clone(clone.Put()), S_OK);
    EXPECT_EQ(read(clone.Get(), 2), "ar");
    write("XY");
    LARGE_INTEGER start{};
    clone->Seek(start, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(read(clone.Get(), 10), "shXYed");
}

TEST_F(MemoryStreamTest, CopiesIntoAnotherStreamAndIntoItsOwnClone) {
    write("0123456789");
    seek(3, STREAM_SEEK_SET);
    ComPtr<IStream> target;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, target.Put()), S_OK);
    ULARGE_INTEGER wanted{};
    wanted.QuadPart = 100;
    ULARGE_INTEGER read{};
    ULARGE_INTEGER written{};
    ASSERT_EQ(stream_->CopyTo(target.Get(), wanted, &read, &written), S_OK);
    EXPECT_EQ(read.QuadPart, 7u);
    EXPECT_EQ(written.QuadPart, 7u);
    LARGE_INTEGER start{};
    target->Seek(start, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(MemoryStreamTest::read(target.Get(), 100), "3456789");
    target.Reset();

    // A clone at the end grows the very bytes being copied.
    ComPtr<IStream> clone;
    ASSERT_EQ(stream_->Clone(clone.Put()), S_OK);
    LARGE_INTEGER end{};
    clone->Seek(end, STREAM_SEEK_END, nullptr);
    seek(0, STREAM_SEEK_SET);
    ASSERT_EQ(stream_->CopyTo(clone.Get(), wanted, &read, &written), S_OK);
    EXPECT_EQ(size(), 20u);
    seek(0, STREAM_SEEK_SET);
    EXPECT_EQ(MemoryStreamTest::read(stream_.Get(), 100), "01234567890123456789");
}

TEST_F(MemoryStreamTest, AnswersBothStreamInterfaces) {
    for (const IID& iid : {IID_IUnknown, IID_ISequentialStream, IID_IStream}) {
        ComPtr<IUnknown> face;
        ASSERT_EQ(stream_->QueryInterface(iid, face.PutVoid()), S_OK);
        EXPECT_EQ(static_cast<void*>(face.Get()), static_cast<void*>(stream_.Get()));
    }
    void* face = &face;
    EXPECT_EQ(stream_->QueryInterface(IID_IMarshal, &face), E_NOINTERFACE);
    EXPECT_EQ(face, nullptr);
}

} // namespace
