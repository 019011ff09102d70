// Log-file locations that name something other than a folder.
#include "logging/file/file_io.h"
#include "logging/file/folder.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace Jotter;
namespace fs = std::filesystem;
namespace jt = JotterTest;

// A location below the host that exists as a regular file is no folder: records go to the
// host's folder, and the file is left as it was.
TEST(Locations, AFileBelowTheHostIsNotAFolder) {
    const struct {
        const char* location;
        const char* file; // relative to the host folder
    } cases[] = {
        {".\\logs", "logs"},
        {"./logs/", "logs"},
        {".\\logs\\deeper", "logs"},
        {"..\\logs", "../logs"},
    };
    for (const auto& c : cases) {
        jt::TemporaryFolder root;
        const fs::path host = root.Path() / "host";
        fs::create_directories(host);
        const fs::path file = (host / c.file).lexically_normal();
        jt::WriteBytes(file, "not a folder");
        EXPECT_EQ(File::ResolveFolder(jt::Wide(c.location), jt::Wide(host / "")),
                  jt::Wide(host / ""))
            << c.location;
        File::CFileIO sink(OLESTR("tarn.debug"), false, jt::Wide(c.location).c_str(), jt::kMay6,
                           jt::Wide(host / ""));
        EXPECT_EQ(sink.Write(OLESTR("record\r\n")), 8) << c.location;
        EXPECT_EQ(jt::ReadBytes(host / "tarn.debug-2024-05-06 [12-34-56].log"), "record\r\n")
            << c.location;
        EXPECT_EQ(jt::ReadBytes(file), "not a folder") << c.location;
    }
}

} // namespace
