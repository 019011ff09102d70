#include "logging/formatter_factory.h"
#include "logging/log_sys_info.h"
#include "logging/output_log_system.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

namespace {

using namespace Jotter;
using JotterTest::RecordingSink;
using JotterTest::TemporaryFolder;
using JotterTest::Wide;
namespace fs = std::filesystem;

// Hands out recording sinks and remembers them by subject.
class RecordingFactory final : public CFormatterFactory {
public:
    ILogIO* CreateIO(const WCHAR* subject) override {
        auto* sink = new RecordingSink;
        sinks[subject] = CReferencePtr<RecordingSink>::Share(sink);
        return sink;
    }
    std::map<WideString, CReferencePtr<RecordingSink>> sinks;
};

class Configuration final : public Common::CReference<ILogSysInfo> {
public:
    Configuration(IOutputLogSystemFactory* factory, ILogFilter* filter)
        : factory_(CReferencePtr<IOutputLogSystemFactory>::Share(factory)),
          filter_(CReferencePtr<ILogFilter>::Share(filter)) {}
    IOutputLogSystemFactory* GetFactory() override {
        factory_->AddRef();
        return factory_.get();
    }
    ILogFilter* GetFilter() override {
        filter_->AddRef();
        return filter_.get();
    }

private:
    CReferencePtr<IOutputLogSystemFactory> factory_;
    CReferencePtr<ILogFilter> filter_;
};

class OutputSystem : public testing::Test {
protected:
    CReferencePtr<RecordingFactory> factory{new RecordingFactory};
    CReferencePtr<COutputLogState> filter{new COutputLogState};
    std::unique_ptr<COutputLogSystem> system;

    void SetUp() override {
        filter->AddEntry(OLESTR("on"), 0, 4);
        CReferencePtr<ILogSysInfo> configuration(new Configuration(factory.get(), filter.get()));
        system = std::make_unique<COutputLogSystem>(OLESTR("tarn.debug"), configuration.get(),
                                                    OLESTR(""), 0xA00000, false);
    }
    void DefaultSinkReset() {
        if (factory->sinks.count(Wide("tarn.debug")) != 0) {
            DefaultSink().calls.clear();
        }
    }
    RecordingSink& DefaultSink() { return *factory->sinks.at(Wide("tarn.debug")).get(); }
    // The text of each record of the default sink, without its 36-character header.
    std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        for (const WideString& record : DefaultSink().Records()) {
            texts.push_back(JotterTest::Narrow(record.substr(36)));
        }
        return texts;
    }
};

TEST_F(OutputSystem, FilteredWritesGoToTheDefaultSubjectsSink) {
    system->LogWrite(OLESTR("off"), 1, OLESTR("dropped"));
    system->LogWrite(OLESTR("on"), 1, OLESTR("kept"));
    system->LogPrintf(OLESTR("on"), 4, OLESTR("n=%d"), 7);
    system->LogPrintf(OLESTR("on"), 5, OLESTR("too verbose"));
    EXPECT_EQ(factory->sinks.size(), 1u) << "no sink is named after a filtered subject";
    EXPECT_EQ(Texts(), (std::vector<std::string>{"kept", "n=7"}));
}

TEST_F(OutputSystem, ThreadsGetTheirOwnFormattersOnOneSink) {
    system->Write(OLESTR("main"));
    DWORD otherId = 0;
    std::thread other([&] {
        otherId = GetCurrentThreadId();
        system->Write(OLESTR("other"));
    });
    other.join();
    const auto records = DefaultSink().Records();
    ASSERT_EQ(records.size(), 2u);
    TextBuilder mine, theirs;
    mine << "[" << Hex{GetCurrentThreadId(), 8} << "]";
    theirs << "[" << Hex{otherId, 8} << "]";
    EXPECT_EQ(records[0].substr(0, 10), mine.Text());
    EXPECT_EQ(records[1].substr(0, 10), theirs.Text());
}

// A factory whose formatters all report one thread id: the second thread's formatter
// cannot be filed under the id it reports, and that thread writes through the one filed
// there, never through the formatter the registry let go.
TEST(OutputSystemFormatters, AFormatterFiledUnderATakenIdLeavesTheOneFiledThere) {
    class OneIdFactory final : public CFormatterFactory {
    public:
        ILogIO* CreateIO(const WCHAR*) override {
            sink->AddRef();
            return sink.get();
        }
        ILog* CreateLog(DWORD, ILogIO* io) override {
            ++made;
            return CFormatterFactory::CreateLog(0x2A, io);
        }
        CReferencePtr<RecordingSink> sink{new RecordingSink};
        int made = 0;
    };
    CReferencePtr<OneIdFactory> factory(new OneIdFactory);
    CReferencePtr<COutputLogState> filter(new COutputLogState);
    CReferencePtr<ILogSysInfo> configuration(new Configuration(factory.get(), filter.get()));
    COutputLogSystem system(OLESTR("tarn.debug"), configuration.get(), OLESTR(""), 0xA00000, false);
    system.Write(OLESTR("first"));
    std::thread([&] {
        system.Write(OLESTR("second"));
        system.Write(OLESTR("third"));
    }).join();
    const auto records = factory->sink->Records();
    ASSERT_EQ(records.size(), 3u);
    for (const WideString& record : records) {
        EXPECT_EQ(record.substr(0, 10), Wide("[0000002A]"));
    }
    EXPECT_GE(factory->made, 2);
}

TEST_F(OutputSystem, PrintfCutsAt1023Characters) {
    const WideString longText(2000, OLESTR('q'));
    system->Printf(OLESTR("%s"), longText.c_str());
    EXPECT_EQ(Texts().at(0), std::string(1023, 'q'));
}

TEST_F(OutputSystem, DumpOfTwentyBytesAtSixteenPerLine) {
    unsigned char data[20];
    for (int i = 0; i < 20; ++i) {
        data[i] = static_cast<unsigned char>('A' + i);
    }
    data[1] = 0x09;
    data[2] = 0x0B;
    EXPECT_EQ(system->Dump(OLESTR("title"), data, 20, 16), S_OK);
    const std::vector<std::string> texts = Texts();
    ASSERT_EQ(texts.size(), 8u);
    // The frame characters are not ASCII; Narrow shows them as '?'.
    EXPECT_EQ(texts[0], "?");
    EXPECT_EQ(texts[1], "?[title]");
    EXPECT_EQ(texts[2], "?");
    EXPECT_EQ(texts[3], "? 00 01 02 03 04 05 06 07  08 09 0A 0B 0C 0D 0E 0F ");
    EXPECT_EQ(texts[4], "? ------------------------ ------------------------");
    EXPECT_EQ(texts[5], "? 41 09 0B 44 45 46 47 48  49 4A 4B 4C 4D 4E 4F 50     A \x0b"
                        "DEFGHIJKLMNOP");
    EXPECT_EQ(texts[6], "? 51 52 53 54 " + std::string(4 * 3, ' ') + " " + std::string(8 * 3, ' ') +
                            "    QRST" + std::string(12, ' '));
    EXPECT_EQ(texts[7], "?");
    const auto records = DefaultSink().Records();
    EXPECT_EQ(records[0].back(), WCHAR(0x2530));
    EXPECT_EQ(records[1][36], WCHAR(0x2503));
    EXPECT_EQ(records[7].back(), WCHAR(0x2538));
    EXPECT_EQ(DefaultSink().lockDepth, 0);
    EXPECT_EQ(DefaultSink().Count("Flush"), 1) << "one block";
}

TEST_F(OutputSystem, DumpOfNothingHasHeadingsAndNoDataLine) {
    const char data = 0;
    EXPECT_EQ(system->Dump(OLESTR("t"), &data, 0, 4), S_OK);
    const std::vector<std::string> texts = Texts();
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[3], "? 00 01 02 03 ");
    EXPECT_EQ(texts[4], "? ------------");
}

TEST_F(OutputSystem, DumpOfSixtyFourColumnsGroupsByEight) {
    unsigned char data[64] = {};
    EXPECT_EQ(system->Dump(OLESTR("t"), data, 64, 64), S_OK);
    const std::vector<std::string> texts = Texts();
    ASSERT_EQ(texts.size(), 7u);
    EXPECT_EQ(texts[5].size(), 1 + 8 * (1 + 8 * 3) + 4 + 64u);
}

TEST_F(OutputSystem, DumpRejectsBadArgumentsInsideTheFrame) {
    const unsigned char data[4] = {};
    const auto* unreadable = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(0x10));
    const struct {
        const void* data;
        ULONG bytesPerLine;
        HRESULT result;
        const char* text;
    } cases[] = {
        {data, 65, E_INVALIDARG, "?Invalided Parameter : nLineSize == 0 || nLineSize > 64"},
        {data, 0, E_INVALIDARG, "?Invalided Parameter : nLineSize == 0 || nLineSize > 64"},
        {unreadable, 16, E_POINTER, "?Bad read Pointer."},
        {unreadable, 65, E_POINTER, "?Bad read Pointer."},
    };
    for (const auto& c : cases) {
        DefaultSinkReset();
        EXPECT_EQ(system->Dump(OLESTR("t"), c.data, 4, c.bytesPerLine), c.result);
        const std::vector<std::string> texts = Texts();
        EXPECT_EQ(texts, (std::vector<std::string>{"?", "?[t]", c.text, "?"}));
        EXPECT_EQ(DefaultSink().lockDepth, 0);
    }
    EXPECT_EQ(system->LogDump(OLESTR("on"), 1, OLESTR("t"), data, 4, 65), 0);
}

TEST_F(OutputSystem, BlocksHoldTheSinkAcrossRecords) {
    system->BeginBlock();
    system->Write(OLESTR("one"));
    EXPECT_EQ(DefaultSink().lockDepth, 1);
    system->EndBlock();
    EXPECT_EQ(DefaultSink().lockDepth, 0);
    EXPECT_EQ(system->EndBlock(), 0) << "an EndBlock too many changes nothing";
    EXPECT_EQ(DefaultSink().lockDepth, 0);
}

TEST(OutputSystemErrorLog, ErrorWriteFormatsNumberLabelAndText) {
    TemporaryFolder folder;
    const fs::path file = folder.Path() / "tarn.log";
    CReferencePtr<ILogSysInfo> configuration(new CLogSysInfo);
    COutputLogSystem system(OLESTR("tarn.debug"), configuration.get(), Wide(file).c_str(), 0xA00000,
                            false);
    EXPECT_EQ(system.ErrorWrite(7, 99, OLESTR("X"), OLESTR("T")), 0);
    EXPECT_EQ(system.ErrorPrintf(12, 0, OLESTR("L"), OLESTR("%d-%s"), 3, OLESTR("z")), 0);
    const auto lines = JotterTest::SplitLines(JotterTest::ReadBytes(file));
    ASSERT_GE(lines.size(), 2u);
    const std::string& last = lines[lines.size() - 1];
    const std::string& before = lines[lines.size() - 2];
    EXPECT_EQ(before.substr(before.find("] ") + 2), "00007:[X] T");
    EXPECT_EQ(last.substr(last.find("] ") + 2), "00012:[L] 3-z");
}

TEST(OutputSystemErrorLog, AnEmptyFileNameWritesNothing) {
    TemporaryFolder folder;
    CReferencePtr<ILogSysInfo> configuration(new CLogSysInfo);
    COutputLogSystem system(OLESTR("tarn.debug"), configuration.get(), OLESTR(""), 0xA00000, false);
    EXPECT_EQ(system.WriteErrorLog(OLESTR("nothing")), 0);
    EXPECT_TRUE(fs::is_empty(folder.Path()));
}

TEST(OutputSystemErrorLog, BannerMarkNameHasNoBackslashColonOrDot) {
    EXPECT_EQ(BannerMarkName(0x5E8, OLESTR("C:\\Apps\\Host\\tarn.log")),
              Wide("JOTTER_ERRORLOG_000005E8_C__Apps_Host_tarn_log"));
}

} // namespace
