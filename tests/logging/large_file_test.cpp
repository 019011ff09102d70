// Files past 4 GiB: a record goes after the last byte, never over the first ones.
#include "logging/error_log_io.h"
#include "logging/file/file_io.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>

namespace {

using namespace Jotter;
using JotterTest::kMay6;
using JotterTest::TemporaryFolder;
using JotterTest::Wide;
namespace fs = std::filesystem;

constexpr std::uintmax_t kPastFourGiB = (std::uintmax_t{1} << 32) + 16;
const std::string kStart = "start\r\n";

// A sparse file of kPastFourGiB bytes that begins with kStart.
void PlantLargeFile(const fs::path& path) {
    JotterTest::WriteBytes(path, kStart);
    fs::resize_file(path, kPastFourGiB);
}

std::string ReadAt(const fs::path& path, std::uintmax_t offset, std::size_t count) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::string bytes(count, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

struct Case {
    const char* name;
    // Writes "record\r\n" to a sink on the file planted in folder; returns where it went.
    std::function<fs::path(const TemporaryFolder& folder)> write;
};

TEST(LargeFiles, ARecordGoesAfterTheEndOfAFilePastFourGiB) {
    const Case cases[] = {
        {"error log",
         [](const TemporaryFolder& folder) {
             const fs::path file = folder.Path() / "tarn.log";
             PlantLargeFile(file);
             CReferencePtr<ILogIO> sink(
                 new COutputErrorLogIO(Wide(file).c_str(), 0xFFFFFFFF, false));
             sink->WriteLine(OLESTR("record"));
             // Past the limit: the file went to the backup after the record.
             return folder.Path() / "tarn.log.bak";
         }},
        {"file sink",
         [](const TemporaryFolder& folder) {
             // Every numbered name is taken, so the sink appends to the last one.
             const std::string base = "s-2024-05-06 [12-34-56]";
             JotterTest::WriteBytes(folder.Path() / (base + ".log"), "");
             for (int n = 1; n < 99; ++n) {
                 char number[8];
                 std::snprintf(number, sizeof number, "[%02d]", n);
                 JotterTest::WriteBytes(folder.Path() / (base + number + ".log"), "");
             }
             const fs::path file = folder.Path() / (base + "[99].log");
             PlantLargeFile(file);
             File::CFileIO sink(OLESTR("s"), false, folder.Folder().c_str(), kMay6,
                                folder.Folder());
             sink.WriteLine(OLESTR("record"));
             return file;
         }},
    };
    for (const Case& c : cases) {
        TemporaryFolder folder;
        const fs::path written = c.write(folder);
        ASSERT_TRUE(fs::exists(written)) << c.name;
        EXPECT_EQ(ReadAt(written, 0, kStart.size()), kStart) << c.name;
        EXPECT_EQ(fs::file_size(written), kPastFourGiB + 8) << c.name;
        EXPECT_EQ(ReadAt(written, kPastFourGiB, 16), "record\r\n") << c.name;
    }
}

} // namespace
