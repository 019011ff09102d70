#include "logging/error_log_io.h"
#include "platform/files.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace Jotter;
using JotterTest::ReadBytes;
using JotterTest::TemporaryFolder;
using JotterTest::Wide;
using JotterTest::WriteBytes;
namespace fs = std::filesystem;

constexpr DWORD kTenMiB = 0xA00000;

class ErrorLogFile : public testing::Test {
protected:
    TemporaryFolder folder;
    fs::path file = folder.Path() / "tarn.log";
    fs::path backup = folder.Path() / "tarn.log.bak";

    // One record of exactly these bytes, as the error formatter writes it.
    void WriteRecord(const std::string& bytes, DWORD limit, bool trim) {
        CReferencePtr<ILogIO> sink(new COutputErrorLogIO(Wide(file).c_str(), limit, trim));
        sink->Lock();
        sink->Write(Wide(bytes).c_str());
        sink->Unlock();
    }
};

TEST_F(ErrorLogFile, MutexNameIsThePrefixAndTheBaseName) {
    EXPECT_EQ(ErrorLogMutexName(Wide(file).c_str()), Wide("COutputErrorLogIO::tarn"));
    EXPECT_EQ(ErrorLogMutexName(OLESTR("x.y.log")), Wide("COutputErrorLogIO::x.y"));
}

TEST_F(ErrorLogFile, AFileOfExactlyTheLimitStays) {
    WriteBytes(file, std::string(kTenMiB - 10, 'x'));
    WriteRecord("123456789\n", kTenMiB, false);
    EXPECT_EQ(fs::file_size(file), kTenMiB);
    EXPECT_FALSE(fs::exists(backup));
}

TEST_F(ErrorLogFile, TheRecordThatCrossesTheLimitIsKeptWholeInTheBackup) {
    WriteBytes(backup, "old backup");
    fs::permissions(backup,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    WriteBytes(file, std::string(kTenMiB - 5, 'x'));
    WriteRecord("record\r\n", kTenMiB, false);
    EXPECT_FALSE(fs::exists(file)) << "moved to the backup";
    ASSERT_TRUE(fs::exists(backup));
    EXPECT_EQ(fs::file_size(backup), kTenMiB + 3);
    const std::string kept = ReadBytes(backup);
    EXPECT_EQ(kept.substr(kept.size() - 8), "record\r\n");
    WriteRecord("next\r\n", kTenMiB, false);
    EXPECT_EQ(ReadBytes(file), "next\r\n") << "the next record starts a new file";
}

TEST_F(ErrorLogFile, TrimKeepsTheNewestWholeLinesWithinTheLimit) {
    std::string lines;
    for (int i = 0; i < 10; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "line %02d...........\r\n", i);
        ASSERT_EQ(std::string(line).size(), 20u);
        lines += line;
    }
    WriteBytes(file, lines.substr(0, 180));
    WriteRecord(lines.substr(180), 100, true);
    EXPECT_EQ(ReadBytes(file), lines.substr(100));
    EXPECT_FALSE(fs::exists(backup));
}

TEST_F(ErrorLogFile, TrimOfOneLongLineWithoutLineEndKeepsTheFile) {
    WriteBytes(file, std::string(290, 'x'));
    WriteRecord(std::string(10, 'y'), 100, true);
    EXPECT_EQ(ReadBytes(file), std::string(290, 'x') + std::string(10, 'y'));
}

TEST_F(ErrorLogFile, TheFileIsOpenOnlyBetweenTheOutermostLockAndUnlock) {
    CReferencePtr<ILogIO> sink(new COutputErrorLogIO(Wide(file).c_str(), 100, true));
    EXPECT_EQ(sink->Lock(), 1);
    EXPECT_EQ(sink->Lock(), 2);
    EXPECT_EQ(sink->Write(Wide(std::string(150, 'z') + "\r\n").c_str()), 152);
    EXPECT_EQ(sink->Unlock(), 1);
    EXPECT_EQ(fs::file_size(file), 152u) << "still open: no size check yet";
    const HANDLE other = CreateFileW(Wide(file).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(other, INVALID_HANDLE_VALUE) << "held without sharing while locked";
    if (other != INVALID_HANDLE_VALUE) {
        CloseHandle(other);
    }
    EXPECT_EQ(sink->Unlock(), 0);
    const HANDLE alone = CreateFileW(Wide(file).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(alone, INVALID_HANDLE_VALUE) << "the last Unlock closed it";
    if (alone != INVALID_HANDLE_VALUE) {
        CloseHandle(alone);
    }
    EXPECT_EQ(fs::file_size(file), 152u) << "its one line is kept, over the limit";
    EXPECT_EQ(sink->Unlock(), 0) << "an Unlock too many changes nothing";
}

TEST_F(ErrorLogFile, ALoneWriteOpensAndClosesTheFile) {
    CReferencePtr<ILogIO> sink(new COutputErrorLogIO(Wide(file).c_str(), kTenMiB, false));
    EXPECT_EQ(sink->Write(OLESTR("alone")), 5);
    EXPECT_EQ(sink->WriteLine(OLESTR("line")), 6);
    EXPECT_EQ(ReadBytes(file), "aloneline\r\n");
    EXPECT_EQ(sink->Flush(), 0);
}

TEST_F(ErrorLogFile, AnEmptyNameNeverOpensAnything) {
    CReferencePtr<ILogIO> sink(new COutputErrorLogIO(OLESTR(""), kTenMiB, false));
    EXPECT_EQ(sink->Lock(), 1);
    EXPECT_EQ(sink->Write(OLESTR("lost")), 0);
    EXPECT_EQ(sink->WriteLine(OLESTR("lost")), 0);
    EXPECT_EQ(sink->Unlock(), 0);
}

TEST_F(ErrorLogFile, AMissingFolderLosesTheRecord) {
    const fs::path missing = folder.Path() / "missing" / "tarn.log";
    CReferencePtr<ILogIO> sink(new COutputErrorLogIO(Wide(missing).c_str(), kTenMiB, false));
    EXPECT_EQ(sink->Write(OLESTR("lost")), 0);
    EXPECT_FALSE(fs::exists(missing.parent_path()));
}

} // namespace
