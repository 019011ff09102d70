#include "logging/error_log.h"
#include "logging/log.h"
#include "logging/text_builder.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace Jotter;
using JotterTest::RecordingSink;
using JotterTest::Wide;

constexpr SYSTEMTIME kMay6{2024, 5, 1, 6, 12, 34, 56, 789};

struct Formatter : testing::Test {
    CReferencePtr<RecordingSink> sink{new RecordingSink};
    CReferencePtr<ILog> log{new CLog(0x1A2C, sink.get())};
};

TEST_F(Formatter, NormalRecordIsHeaderTextAndLineEndUnderOneLock) {
    EXPECT_EQ(log->WriteAt(kMay6, OLESTR("T")), 0);
    ASSERT_EQ(sink->calls.size(), 5u);
    const std::vector<std::string> operations{"Lock", "Write", "Write", "Write", "Unlock"};
    for (std::size_t i = 0; i < operations.size(); ++i) {
        EXPECT_EQ(sink->calls[i].operation, operations[i]);
    }
    EXPECT_EQ(sink->calls[1].text, Wide("[00001A2C][2024/05/06(12:34:56.789)]"));
    EXPECT_EQ(sink->calls[2].text, Wide("T"));
    EXPECT_EQ(sink->calls[3].text, Wide("\r\n"));
}

// One formatter, records in turn: each header is its own time's, whichever field changed
// since the record before, fields wider than their padding included.
TEST_F(Formatter, EachHeaderShowsItsOwnTimeAfterTheRecordBefore) {
    const struct {
        SYSTEMTIME time;
        const char* header;
    } cases[] = {
        {kMay6, "[00001A2C][2024/05/06(12:34:56.789)]"},
        {{2024, 5, 1, 6, 12, 34, 56, 790}, "[00001A2C][2024/05/06(12:34:56.790)]"},
        {{2024, 5, 1, 6, 12, 34, 57, 0}, "[00001A2C][2024/05/06(12:34:57.000)]"},
        {{2024, 5, 1, 6, 12, 35, 57, 0}, "[00001A2C][2024/05/06(12:35:57.000)]"},
        {{2024, 5, 1, 6, 13, 35, 57, 0}, "[00001A2C][2024/05/06(13:35:57.000)]"},
        {{2024, 5, 1, 7, 13, 35, 57, 0}, "[00001A2C][2024/05/07(13:35:57.000)]"},
        {{2024, 6, 1, 7, 13, 35, 57, 0}, "[00001A2C][2024/06/07(13:35:57.000)]"},
        {{2025, 6, 1, 7, 13, 35, 57, 0}, "[00001A2C][2025/06/07(13:35:57.000)]"},
        {{2025, 6, 1, 7, 13, 35, 57, 0}, "[00001A2C][2025/06/07(13:35:57.000)]"},
        {{12345, 10, 1, 31, 100, 61, 65535, 1234}, "[00001A2C][12345/10/31(100:61:65535.1234)]"},
        {{0, 0, 0, 0, 0, 0, 0, 0}, "[00001A2C][0000/00/00(00:00:00.000)]"},
    };
    for (const auto& c : cases) {
        sink->calls.clear();
        log->WriteAt(c.time, OLESTR("x"));
        ASSERT_EQ(sink->calls.size(), 5u);
        EXPECT_EQ(sink->calls[1].text, Wide(c.header)) << c.header;
    }
}

TEST_F(Formatter, NestingMarksAreDepthMinusOneAtMostSixtyThree) {
    const struct {
        int indents;
        int outdents;
        std::size_t marks;
    } cases[] = {{0, 0, 0}, {1, 0, 0}, {3, 0, 2}, {100, 0, 63}, {0, 1, 0}, {3, 1, 1}, {1, 5, 0}};
    for (const auto& c : cases) {
        CReferencePtr<RecordingSink> fresh(new RecordingSink);
        CLog formatter(1, fresh.get());
        for (int i = 0; i < c.indents; ++i) {
            EXPECT_EQ(formatter.Indent(), 0);
        }
        for (int i = 0; i < c.outdents; ++i) {
            EXPECT_EQ(formatter.Outdent(), 0);
        }
        formatter.WriteAt(kMay6, OLESTR("x"));
        const WideString header = fresh->calls.at(1).text;
        const WideString expected =
            Wide("[00000001][2024/05/06(12:34:56.789)]") + WideString(c.marks, WCHAR(0x2502));
        EXPECT_EQ(header, expected) << c.indents << " in, " << c.outdents << " out";
    }
}

TEST_F(Formatter, OutdentBelowZeroIsUndoneByOneIndent) {
    log->Outdent();
    log->Outdent();
    log->Indent();
    log->Indent();
    log->WriteAt(kMay6, OLESTR("x"));
    EXPECT_EQ(sink->calls.at(1).text.size(), 36u + 1) << "depth 2 gives one mark";
}

TEST_F(Formatter, NestedBlocksHoldTheLockAndFlushOnceAtTheOuterEnd) {
    log->BeginBlock();
    log->BeginBlock();
    log->WriteAt(kMay6, OLESTR("inside"));
    EXPECT_EQ(sink->lockDepth, 2);
    log->EndBlock();
    EXPECT_EQ(sink->Count("Flush"), 0);
    EXPECT_EQ(sink->lockDepth, 1);
    log->EndBlock();
    EXPECT_EQ(sink->Count("Flush"), 1);
    EXPECT_EQ(sink->lockDepth, 0);
    EXPECT_EQ(sink->Count("Lock"), sink->Count("Unlock"));
}

TEST_F(Formatter, EndBlockWithoutBeginBlockLeavesTheSinkAlone) {
    EXPECT_EQ(log->EndBlock(), 0);
    EXPECT_TRUE(sink->calls.empty());
    log->BeginBlock();
    log->EndBlock();
    log->EndBlock();
    EXPECT_EQ(sink->lockDepth, 0);
}

TEST_F(Formatter, ErrorRecordCarriesTimeProcessAndThread) {
    CReferencePtr<ILog> errorLog(new CErrorLog(sink.get()));
    errorLog->WriteAt(kMay6, OLESTR("T"));
    ASSERT_EQ(sink->calls.size(), 5u);
    TextBuilder expected;
    expected << "[2024/05/06 12:34:56.789][" << Hex{GetCurrentProcessId()} << "]["
             << Hex{GetCurrentThreadId(), 8} << "] ";
    EXPECT_EQ(sink->calls[0].operation, "Lock");
    EXPECT_EQ(sink->calls[1].text, expected.Text());
    EXPECT_EQ(sink->calls[2].text, Wide("T"));
    EXPECT_EQ(sink->calls[3].text, Wide("\r\n"));
    EXPECT_EQ(sink->calls[4].operation, "Unlock");
}

TEST_F(Formatter, ErrorFormatterHasNoDepthsAndNoThread) {
    CErrorLog errorLog(sink.get());
    EXPECT_EQ(errorLog.GetThreadId(), 0u);
    EXPECT_EQ(errorLog.Indent(), 1);
    EXPECT_EQ(errorLog.Outdent(), 1);
    EXPECT_EQ(errorLog.BeginBlock(), 1);
    EXPECT_EQ(errorLog.EndBlock(), 1);
    EXPECT_TRUE(sink->calls.empty());
    EXPECT_EQ(log->GetThreadId(), 0x1A2Cu);
}

TEST_F(Formatter, FormattersHoldTheirSink) {
    bool sinkGone = false;
    struct Watched final : Common::CReference<ILogIO> {
        bool& gone;
        explicit Watched(bool& flag) : gone(flag) {}
        ~Watched() override { gone = true; }
        LONG Lock() override { return 0; }
        LONG Unlock() override { return 0; }
        LONG WriteLine(const WCHAR*) override { return 0; }
        LONG Write(const WCHAR*) override { return 0; }
        LONG Flush() override { return 0; }
    };
    CReferencePtr<ILog> holder;
    {
        CReferencePtr<ILogIO> watched(new Watched(sinkGone));
        holder = new CErrorLog(watched.get());
    }
    EXPECT_FALSE(sinkGone);
    holder = nullptr;
    EXPECT_TRUE(sinkGone);
}

TEST(TextBuilderTest, WritesNarrowWideAndNumbers) {
    TextBuilder text;
    text << "[ERR] " << OLESTR("wide") << " " << -42 << " " << Hex{0xBEEF, 8} << " "
         << Decimal{7, 5} << " " << Hex{0};
    EXPECT_EQ(text.Text(), Wide("[ERR] wide -42 0000BEEF 00007 0"));
    FixedText<8> cut;
    cut << "123456789";
    EXPECT_EQ(cut.View(), Wide("1234567"));
    FixedText<8> empty;
    EXPECT_EQ(empty.View(), WideView());
    EXPECT_EQ(empty.c_str()[0], 0);
}

TEST(TextBuilderTest, LongNarrowTextIsWidenedWhole) {
    // Longer than the pieces narrow text is widened in, with bytes above 0x7F.
    std::string narrow;
    for (int i = 0; i < 100; ++i) {
        narrow += static_cast<char>(0x20 + (i * 7) % 0xE0);
    }
    WideString expected;
    for (const char c : narrow) {
        expected += static_cast<WCHAR>(static_cast<unsigned char>(c));
    }
    TextBuilder growing;
    growing << narrow;
    EXPECT_EQ(growing.Text(), expected);
    FixedText<70> fixed;
    fixed << narrow;
    EXPECT_EQ(fixed.View(), WideView(expected).substr(0, 69));
    EXPECT_EQ(fixed.c_str()[69], 0);
}

} // namespace
