#include "logging/common/ansi_text.h"
#include "logging/file/factory.h"
#include "logging/file/file_io.h"
#include "logging/file/folder.h"
#include "logging/host_paths.h"
#include "logging/null/factory.h"
#include "logging/ods/factory.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>

namespace {

using namespace Jotter;
using JotterTest::ReadBytes;
using JotterTest::TemporaryFolder;
using JotterTest::Wide;
namespace fs = std::filesystem;

constexpr SYSTEMTIME kMay6{2024, 5, 1, 6, 12, 34, 56, 789};

TEST(NullSink, AnswersZeroAndTouchesNothing) {
    Null::COutputLogSystemFactory factory;
    CReferencePtr<ILogIO> sink(factory.CreateIO(OLESTR("any")));
    ASSERT_TRUE(sink);
    EXPECT_EQ(sink->Lock(), 0);
    EXPECT_EQ(sink->Write(OLESTR("x")), 0);
    EXPECT_EQ(sink->WriteLine(OLESTR("x")), 0);
    EXPECT_EQ(sink->Unlock(), 0);
    EXPECT_EQ(sink->Flush(), 0);
}

TEST(DebuggerSink, AnswersZero) {
    Ods::COutputLogSystemFactory factory;
    CReferencePtr<ILogIO> sink(factory.CreateIO(OLESTR("any")));
    ASSERT_TRUE(sink);
    EXPECT_EQ(sink->Lock(), 0);
    EXPECT_EQ(sink->Write(OLESTR("jotter debugger sink test\r\n")), 0);
    EXPECT_EQ(sink->WriteLine(OLESTR("jotter debugger sink test")), 0);
    EXPECT_EQ(sink->Unlock(), 0);
}

TEST(Factories, MakeFormattersAroundTheSinkForTheThread) {
    File::COutputLogSystemFactory factory(true, OLESTR("somewhere"));
    EXPECT_TRUE(factory.Autoflush());
    EXPECT_EQ(factory.Location(), Wide("somewhere"));
    CReferencePtr<ILogIO> sink(new Null::COutputLogSystemFactory::CNullIO);
    CReferencePtr<ILog> log(factory.CreateLog(0x42, sink.get()));
    CReferencePtr<ILog> errorLog(factory.CreateErrorLog(sink.get()));
    ASSERT_TRUE(log);
    ASSERT_TRUE(errorLog);
    EXPECT_EQ(log->GetThreadId(), 0x42u);
    EXPECT_EQ(errorLog->GetThreadId(), 0u);
}

TEST(LogFileNames, SubjectDashTimestampAndExtension) {
    EXPECT_EQ(File::LogFileName(Wide("/apps/host/"), OLESTR("tarn.debug"), kMay6),
              Wide("/apps/host/tarn.debug-2024-05-06 [12-34-56].log"));
}

TEST(LogFileNames, SinksOfOneSecondGetNumberedNames) {
    TemporaryFolder folder;
    const WideString location = folder.Folder();
    const WideString plain = File::LogFileName(location, OLESTR("tarn.debug"), kMay6);
    std::vector<CReferencePtr<File::CFileIO>> sinks;
    for (int i = 0; i < 3; ++i) {
        sinks.emplace_back(new File::CFileIO(OLESTR("tarn.debug"), false, location.c_str(), kMay6,
                                             Wide(fs::current_path() / "")));
        EXPECT_GT(sinks.back()->Write(OLESTR("x")), 0);
    }
    const std::string base = "tarn.debug-2024-05-06 [12-34-56]";
    EXPECT_EQ(sinks[0]->FileName(), plain);
    EXPECT_EQ(sinks[1]->FileName(), location + Wide(base + "[01].log"));
    EXPECT_EQ(sinks[2]->FileName(), location + Wide(base + "[02].log"));
    for (const auto& sink : sinks) {
        EXPECT_TRUE(fs::exists(fs::path(sink->FileName())));
    }
}

TEST(LogFileNames, AfterNinetyNineTheLastNumberIsReused) {
    TemporaryFolder folder;
    const std::string base = "s-2024-05-06 [12-34-56]";
    JotterTest::WriteBytes(folder.Path() / (base + ".log"), "");
    for (int n = 1; n <= 99; ++n) {
        char number[8];
        std::snprintf(number, sizeof number, "[%02d]", n);
        JotterTest::WriteBytes(folder.Path() / (base + number + ".log"), "");
    }
    File::CFileIO sink(OLESTR("s"), false, folder.Folder().c_str(), kMay6, folder.Folder());
    sink.Write(OLESTR("appended"));
    EXPECT_EQ(sink.FileName(), folder.Folder() + Wide(base + "[99].log"));
    EXPECT_EQ(ReadBytes(folder.Path() / (base + "[99].log")), "appended");
}

TEST(FileSink, WritesAnsiBytesAndAppendsToAnExistingFile) {
    TemporaryFolder folder;
    CReferencePtr<File::CFileIO> sink(
        new File::CFileIO(OLESTR("s"), false, folder.Folder().c_str(), kMay6, folder.Folder()));
    EXPECT_EQ(sink->Write(OLESTR("abc")), 3);
    EXPECT_EQ(sink->WriteLine(OLESTR("de")), 2) << "the line end is not counted";
    const fs::path file(sink->FileName());
    sink = nullptr;
    EXPECT_EQ(ReadBytes(file), "abcde\r\n");
}

TEST(FileSink, RecordsReachTheFileAtTheirUnlock) {
    TemporaryFolder folder;
    File::CFileIO sink(OLESTR("s"), false, folder.Folder().c_str(), kMay6, folder.Folder());
    sink.Lock();
    sink.Write(OLESTR("head"));
    sink.Write(OLESTR("text"));
    sink.Unlock();
    EXPECT_EQ(ReadBytes(fs::path(sink.FileName())), "headtext");
}

TEST(FileSink, LongTextIsCutAtTheLastWholeCharacter) {
    TemporaryFolder folder;
    File::CFileIO sink(OLESTR("s"), false, folder.Folder().c_str(), kMay6, folder.Folder());
    const WideString ascii(1500, OLESTR('a'));
    EXPECT_EQ(sink.Write(ascii.c_str()), 1023);
    EXPECT_EQ(ReadBytes(fs::path(sink.FileName())), std::string(1023, 'a'));
}

TEST(AnsiText, NeverBreaksACharacter) {
    // 'a' then characters that take more than one byte wherever the code page can show
    // them; whatever their width, the cut must fall between whole characters.
    WideString text = OLESTR("a");
    text.append(700, WCHAR(0x00E9));
    char bytes[Common::kAnsiBufferSize];
    const int count = Common::ToAnsi(text.c_str(), bytes);
    ASSERT_GT(count, 0);
    ASSERT_LE(count, 1023);
    WCHAR back[1024];
    const int units = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes, count, back, 1024);
    EXPECT_GT(units, 0) << "the cut left a broken sequence";
    EXPECT_EQ(WideString(back, static_cast<std::size_t>(units)), text.substr(0, units));
}

// ASCII runs of every length around the steps the copy takes, ended by the null or by a
// character the code page converts: the bytes are the code page's own, cut at 1023.
TEST(AnsiText, AsciiRunsGiveTheCodePagesBytes) {
    const std::size_t runs[] = {0,    1,    3,    4,    5,    7,    8,    9,
                                1018, 1019, 1020, 1021, 1022, 1023, 1024, 1500};
    const WideString endings[] = {OLESTR(""), WideString(1, WCHAR(0x00E9)) + OLESTR("z"),
                                  WideString(1, WCHAR(0x0080)), WideString(1, WCHAR(0x7F))};
    for (const std::size_t run : runs) {
        for (const WideString& ending : endings) {
            WideString text;
            for (std::size_t i = 0; i < run; ++i) {
                text.push_back(static_cast<WCHAR>(1 + i % 0x7F));
            }
            text += ending;
            char expected[4096];
            const int whole = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, expected,
                                                  sizeof expected, nullptr, nullptr) -
                              1;
            ASSERT_GE(whole, 0);
            char bytes[Common::kAnsiBufferSize];
            const int count = Common::ToAnsi(text.c_str(), bytes);
            if (whole <= 1023 || run >= 1023) {
                ASSERT_EQ(count, std::min(whole, 1023)) << run << " then " << ending.size();
            } else {
                // Cut after the ASCII run or after the character that follows it.
                ASSERT_GE(count, static_cast<int>(run));
                ASSERT_LE(count, 1023);
            }
            EXPECT_EQ(std::string(bytes, static_cast<std::size_t>(count)),
                      std::string(expected, static_cast<std::size_t>(count)))
                << run << " ASCII units";
        }
    }
}

TEST(FileSink, AFileThatCannotBeOpenedLosesTheRecord) {
    TemporaryFolder folder;
    const WideString missing = Wide(folder.Path() / "missing" / "");
    File::CFileIO sink(OLESTR("s"), false, OLESTR(""), kMay6, missing);
    EXPECT_EQ(sink.Write(OLESTR("x")), -1);
    EXPECT_EQ(sink.WriteLine(OLESTR("x")), -1);
}

struct FolderCase {
    const char* name;
    std::string location;
    // The expected folder, relative to the host folder "host" inside the temporary folder.
    std::string expected;
    bool created;
};

class Folders : public testing::Test {
protected:
    TemporaryFolder root;
    fs::path host = root.Path() / "host";
    void SetUp() override {
        fs::create_directories(host);
        fs::create_directories(root.Path() / "existing");
        JotterTest::WriteBytes(root.Path() / "existing" / "a.txt", "x");
    }
    WideString Resolve(const WideString& location) {
        return File::ResolveFolder(location, Wide(host / ""));
    }
    WideString Expected(const fs::path& folder) { return Wide(folder / ""); }
};

TEST_F(Folders, RelativeLocationsStartingWithADotLieBesideTheHost) {
    const struct {
        const char* location;
        fs::path expected;
    } cases[] = {
        {".\\logs", host / "logs"},
        {"./logs", host / "logs"},
        {"..\\logs", root.Path() / "logs"},
        {".\\deep\\er", host / "deep" / "er"},
    };
    for (const auto& c : cases) {
        const WideString folder = Resolve(Wide(c.location));
        // Windows keeps a "./" that it does not take for a separator; the file system does.
        EXPECT_EQ(fs::path(folder).lexically_normal(), (c.expected / "").lexically_normal())
            << c.location;
        EXPECT_TRUE(fs::is_directory(c.expected)) << c.location << " is created";
        const WideString separator = Wide((fs::path("a") / "").string().substr(1));
        EXPECT_EQ(folder.substr(folder.size() - 1), separator) << c.location;
    }
}

TEST_F(Folders, OtherLocationsMustExist) {
    const fs::path existing = root.Path() / "existing";
    EXPECT_EQ(Resolve(Wide(existing)), Expected(existing)) << "an existing folder";
    EXPECT_EQ(Resolve(Wide(existing / "")), Expected(existing)) << "with a trailing separator";
    EXPECT_EQ(Resolve(Wide(existing / "a.txt")), Expected(existing)) << "an existing file";
    EXPECT_EQ(Resolve(Wide(root.Path() / "nowhere")), Expected(host)) << "a missing folder";
    EXPECT_FALSE(fs::exists(root.Path() / "nowhere")) << "is not created";
}

TEST_F(Folders, CurrentAndEmptyMeanTheHostFolder) {
    EXPECT_EQ(Resolve(Wide("current")), Expected(host));
    EXPECT_EQ(Resolve(Wide("")), Expected(host));
    EXPECT_EQ(Resolve(Wide("Current")), Expected(host)) << "no such folder here: the fallback";
}

TEST_F(Folders, DesktopIsTheUsersDesktopAndOnlyInLowerCase) {
    WCHAR desktop[MAX_PATH] = {};
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, desktop, CSIDL_DESKTOPDIRECTORY, TRUE));
    WideString expected = desktop;
    const WideString separator = Wide((fs::path("a") / "").string().substr(1));
    if (expected.substr(expected.size() - 1) != separator) {
        expected += separator;
    }
    EXPECT_EQ(Resolve(Wide("desktop")), expected);
    EXPECT_EQ(Resolve(Wide("Desktop")), Expected(host))
        << "taken as a relative path that does not exist";
}

TEST(HostFolder, IsTheFolderOfThisProgram) {
    const WideString folder = HostExecutableFolder();
    const fs::path program(HostExecutablePath());
    EXPECT_EQ(fs::path(folder), program.parent_path() / "");
}

} // namespace
