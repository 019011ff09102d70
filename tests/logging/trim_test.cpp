// Trim mode of the error log: the oldest lines go, whatever their line ends, and the file
// is closed after every record, trimmed or not.
#include "logging/error_log_io.h"
#include "logging/log_trim.h"
#include "platform/files.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace Jotter;
namespace fs = std::filesystem;
namespace jt = JotterTest;

TEST(Trim, KeepsTheLastWholeLinesThatFit) {
    const struct {
        const char* bytes;
        ULONGLONG limit;
        const char* kept;
    } cases[] = {
        {"aaaa\r\nbbbb\r\ncccc\r\n", 12, "bbbb\r\ncccc\r\n"},
        {"aaaa\nbbbb\ncccc\n", 10, "bbbb\ncccc\n"},
        {"aaaa\nbbbb\r\ncccc\n", 11, "bbbb\r\ncccc\n"},
        {"aaaa\nbbbb\ncccc\n", 7, "cccc\n"},
        {"aaaa\nbbbb\ncccc\n", 15, "aaaa\nbbbb\ncccc\n"},
        {"aaaaaaaaaaaa\r\n", 5, "aaaaaaaaaaaa\r\n"}, // only the last line: kept as it is
        {"aaaaaaaaaaaa", 5, "aaaaaaaaaaaa"},         // no line end at all
    };
    for (const auto& c : cases) {
        const std::string_view bytes(c.bytes);
        EXPECT_EQ(bytes.substr(KeptStart(bytes, c.limit)), c.kept) << c.bytes;
    }
}

// The text of the last record, after its header.
std::string Record(const std::string& bytes) {
    const std::size_t header = bytes.rfind("] ");
    return header == std::string::npos ? bytes : bytes.substr(header + 2);
}

void WriteRecord(const fs::path& file, DWORD limit) {
    CReferencePtr<ILogIO> sink(new COutputErrorLogIO(jt::Wide(file).c_str(), limit, true));
    sink->Lock();
    sink->Write(OLESTR("[header] "));
    sink->Write(OLESTR("the new record\r\n"));
    sink->Unlock();
}

TEST(Trim, LinesEndingInALineFeedAloneAreCutWhole) {
    jt::TemporaryFolder folder;
    const fs::path file = folder.Path() / "tarn.log";
    std::string lines;
    for (int i = 0; i < 100; ++i) {
        lines += "line " + std::to_string(1000 + i) + " of the older writer\n";
    }
    jt::WriteBytes(file, lines);
    WriteRecord(file, 200);
    const std::string bytes = jt::ReadBytes(file);
    EXPECT_LE(bytes.size(), 200u);
    EXPECT_EQ(bytes.rfind("line ", 0), 0u) << "starts with a whole line: " << bytes;
    EXPECT_EQ(Record(bytes), "the new record\r\n");
}

// Too large to be read into memory: left as it is this time, and closed all the same.
TEST(Trim, AFileThatCannotBeReadIntoMemoryIsClosed) {
    jt::TemporaryFolder folder;
    const fs::path file = folder.Path() / "tarn.log";
    constexpr std::uintmax_t kHuge = std::uintmax_t{1} << 40;
    // The file API, not the runtime's: that may not take a size past 32 bits.
    const HANDLE grown = CreateFileW(jt::Wide(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(grown, INVALID_HANDLE_VALUE);
    LONG high = static_cast<LONG>(kHuge >> 32);
    SetFilePointer(grown, 0, &high, FILE_BEGIN);
    EXPECT_TRUE(SetEndOfFile(grown));
    CloseHandle(grown);
    WriteRecord(file, 200);
    EXPECT_GE(fs::file_size(file), kHuge) << "not cut";
    const HANDLE alone = CreateFileW(jt::Wide(file).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(alone, INVALID_HANDLE_VALUE) << "the sink let go of the file";
    if (alone != INVALID_HANDLE_VALUE) {
        CloseHandle(alone);
    }
}

} // namespace
