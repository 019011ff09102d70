// Host folders and executable paths past the old length limits: the logging files stay in
// the host's own folder, never in the current folder or an ancestor.
#include "child_process.h"
#include "logging/file/file_io.h"
#include "logging/host_paths.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace Jotter;
namespace fs = std::filesystem;
namespace jt = JotterTest;

fs::path HelperProgram() {
    return jt::SiblingProgram("jotter_host");
}

std::size_t Length(const fs::path& path) {
    return jt::Wide(path).size();
}

// base extended by folders of 'd's to exactly length characters (each name at most 200),
// created.
fs::path Deepen(fs::path base, std::size_t length) {
    while (Length(base) < length) {
        const std::size_t room = length - Length(base) - 1;
        base /= std::string(room < 200 ? room : 200, 'd');
    }
    fs::create_directories(base);
    return base;
}

std::vector<fs::path> LogFilesUnder(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().filename() == "tarn.log") {
            found.push_back(entry.path());
        }
    }
    return found;
}

TEST(LongPaths, TheFolderOfAnyPathIsWhole) {
    jt::TemporaryFolder root;
    for (const std::size_t length : {100, 255, 256, 257, 300, 1000}) {
        const fs::path folder = Deepen(root.Path(), length);
        const WideString file = jt::Wide(folder / "host.exe");
        EXPECT_EQ(FolderOf(file.c_str()), jt::Wide(folder / "")) << length;
    }
}

TEST(LongPaths, LogFileNamesKeepALongFolder) {
    jt::TemporaryFolder root;
    const fs::path folder = Deepen(root.Path(), 300);
    const WideString name =
        File::LogFileName(jt::Wide(folder / ""), OLESTR("tarn.debug"), jt::kMay6);
    EXPECT_EQ(name, jt::Wide(folder / "tarn.debug-2024-05-06 [12-34-56].log"));
    jt::WriteBytes(fs::path(name), "x");
    ASSERT_TRUE(fs::exists(fs::path(name)));
    EXPECT_EQ(File::NumberedFileName(name),
              jt::Wide(folder / "tarn.debug-2024-05-06 [12-34-56][01].log"));
    EXPECT_TRUE(File::LogFileName(WideString(), OLESTR("tarn.debug"), jt::kMay6).empty())
        << "no folder, no file";
}

TEST(LongPaths, ALogFileBesideADeepHostIsWrittenThere) {
    jt::TemporaryFolder root;
    const fs::path folder = Deepen(root.Path(), 300);
    File::CFileIO sink(OLESTR("tarn.debug"), false, OLESTR(""), jt::kMay6, jt::Wide(folder / ""));
    EXPECT_EQ(sink.Write(OLESTR("record\r\n")), 8);
    EXPECT_EQ(jt::ReadBytes(folder / "tarn.debug-2024-05-06 [12-34-56].log"), "record\r\n");
}

struct DeepHost {
    const char* name;
    // Length of the folder that holds a configuration as well, or 0 for none but the host's.
    std::size_t ancestor;
    // Length of the host's folder, or of its executable's path when byPath.
    std::size_t length;
    bool byPath;
};

// A host in a deep folder, run from a current folder that holds a configuration too, with
// another configuration in an ancestor that a cut path would name.
TEST(LongPaths, ADeepHostLogsBesideItself) {
    const std::string program = HelperProgram().filename().string();
    const DeepHost cases[] = {
        {"a 234-character folder", 0, 234, false},
        {"a 235-character folder", 0, 235, false},
        {"a 257-character folder", 0, 257, false},
        {"a 300-character folder", 0, 300, false},
        {"a 290-character executable path", 200, 290, true},
    };
    for (const DeepHost& c : cases) {
        jt::TemporaryFolder root;
        jt::TemporaryFolder current;
        const fs::path ancestor = c.ancestor > 0 ? Deepen(root.Path(), c.ancestor) : root.Path();
        const fs::path folder =
            Deepen(ancestor, c.byPath ? c.length - program.size() - 1 : c.length);
        ASSERT_EQ(Length(c.byPath ? folder / program : folder), c.length) << c.name;
        fs::copy_file(HelperProgram(), folder / program);
        const fs::path configuration = fs::path(JOTTER_TEST_DATA) / "filter_default.xml";
        for (const fs::path& place : {folder, ancestor, current.Path()}) {
            fs::copy_file(configuration, place / "l4t.applog.xml", fs::copy_options::skip_existing);
        }
        jt::ChildProcess child(folder / program, {"statements", "2", "1"}, current.Path());
        ASSERT_TRUE(child.Started()) << c.name;
        EXPECT_EQ(child.Wait(), 0) << c.name;
        EXPECT_EQ(LogFilesUnder(root.Path()), std::vector<fs::path>{folder / "tarn.log"}) << c.name;
        EXPECT_TRUE(LogFilesUnder(current.Path()).empty()) << c.name;
        const std::string log = jt::ReadBytes(folder / "tarn.log");
        EXPECT_NE(log.find((folder / program).string() + "\r\n"), std::string::npos)
            << c.name << ": the banner names the whole path";
        EXPECT_NE(log.find("[ERR] statement 1"), std::string::npos) << c.name;
    }
}

} // namespace
