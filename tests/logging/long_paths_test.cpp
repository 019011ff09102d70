// Host folders and executable paths past the old length limits: the logging files stay in
// the host's own folder, never in the current folder or an ancestor.
#include "child_process.h"
#include "logging/file/file_io.h"
#include "logging/host_paths.h"
#include "logging/log_sys_info_xml.h"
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

// The folders from base down to exactly length characters (names of 'd's, at most 200).
std::vector<fs::path> ChainTo(const fs::path& base, std::size_t length) {
    std::vector<fs::path> chain{base};
    while (Length(chain.back()) < length) {
        const std::size_t room = length - Length(chain.back()) - 1;
        chain.push_back(chain.back() / std::string(room < 200 ? room : 200, 'd'));
    }
    return chain;
}

// A chain of folders below base, removed again file by file: past MAX_PATH the runtime's
// folder listing fails on Windows, so nothing here lists a folder.
class DeepFolder {
public:
    DeepFolder(const fs::path& base, std::size_t length) : chain_(ChainTo(base, length)) {
        fs::create_directories(Path());
    }
    ~DeepFolder() {
        std::error_code ignored;
        for (const fs::path& file : files_) {
            fs::remove(file, ignored);
        }
        for (auto folder = chain_.rbegin(); folder + 1 != chain_.rend(); ++folder) {
            fs::remove(*folder, ignored);
        }
    }
    DeepFolder(const DeepFolder&) = delete;
    DeepFolder& operator=(const DeepFolder&) = delete;

    const fs::path& Path() const { return chain_.back(); }
    // base first, then each folder below it.
    const std::vector<fs::path>& Chain() const { return chain_; }
    // A file that the destructor removes.
    fs::path Track(const fs::path& file) {
        files_.push_back(file);
        return file;
    }

private:
    std::vector<fs::path> chain_;
    std::vector<fs::path> files_;
};

TEST(LongPaths, TheFolderOfAnyPathIsWhole) {
    for (const std::size_t length : {100, 255, 256, 257, 300, 1000}) {
        const fs::path folder = ChainTo(fs::temp_directory_path(), length).back();
        const WideString file = jt::Wide(folder / "host.exe");
        EXPECT_EQ(FolderOf(file.c_str()), jt::Wide(folder / "")) << length;
    }
}

TEST(LongPaths, LogFileNamesKeepALongFolder) {
    jt::TemporaryFolder root;
    DeepFolder deep(root.Path(), 300);
    const fs::path folder = deep.Path();
    const WideString name =
        File::LogFileName(jt::Wide(folder / ""), OLESTR("tarn.debug"), jt::kMay6);
    EXPECT_EQ(name, jt::Wide(folder / "tarn.debug-2024-05-06 [12-34-56].log"));
    jt::WriteBytes(deep.Track(fs::path(name)), "x");
    ASSERT_TRUE(fs::exists(fs::path(name)));
    EXPECT_EQ(File::NumberedFileName(name),
              jt::Wide(folder / "tarn.debug-2024-05-06 [12-34-56][01].log"));
    EXPECT_TRUE(File::LogFileName(WideString(), OLESTR("tarn.debug"), jt::kMay6).empty())
        << "no folder, no file";
}

TEST(LongPaths, ALogFileBesideADeepHostIsWrittenThere) {
    jt::TemporaryFolder root;
    DeepFolder deep(root.Path(), 300);
    const fs::path log = deep.Track(deep.Path() / "tarn.debug-2024-05-06 [12-34-56].log");
    {
        File::CFileIO sink(OLESTR("tarn.debug"), false, OLESTR(""), jt::kMay6,
                           jt::Wide(deep.Path() / ""));
        EXPECT_EQ(sink.Write(OLESTR("record\r\n")), 8);
    }
    EXPECT_EQ(jt::ReadBytes(log), "record\r\n");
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
// another configuration in an ancestor that a cut path would name. False when the system
// cannot start a program at that path (Wine's CreateProcessW past MAX_PATH).
bool DeepHostLogsBesideItself(const DeepHost& c) {
    const std::string program = HelperProgram().filename().string();
    jt::TemporaryFolder root;
    jt::TemporaryFolder current;
    const std::size_t length = c.byPath ? c.length - program.size() - 1 : c.length;
    DeepFolder deep(c.ancestor > 0 ? ChainTo(root.Path(), c.ancestor).back() : root.Path(), length);
    const fs::path folder = deep.Path();
    const fs::path ancestor = deep.Chain().front();
    EXPECT_EQ(Length(c.byPath ? folder / program : folder), c.length) << c.name;
    fs::copy_file(HelperProgram(), deep.Track(folder / program));
    const fs::path configuration = fs::path(JOTTER_TEST_DATA) / "filter_default.xml";
    for (const fs::path& place : {folder, ancestor, current.Path()}) {
        fs::copy_file(configuration, deep.Track(place / "tarn.middle.Knobset.applog.xml"),
                      fs::copy_options::skip_existing);
    }
    const fs::path log = deep.Track(folder / "tarn.log");
    deep.Track(folder / "tarn.log.bak");
    jt::ChildProcess child(folder / program, {"statements", "2", "1"}, current.Path());
    if (!child.Started()) {
        return false;
    }
    EXPECT_EQ(child.Wait(), 0) << c.name;
    for (fs::path above = folder.parent_path(); above != root.Path().parent_path();
         above = above.parent_path()) {
        EXPECT_FALSE(fs::exists(above / "tarn.log")) << c.name << ": " << above;
    }
    EXPECT_FALSE(fs::exists(current.Path() / "tarn.log")) << c.name;
    const std::string bytes = jt::ReadBytes(log);
    EXPECT_NE(bytes.find((folder / program).string() + "\r\n"), std::string::npos)
        << c.name << ": the banner names the whole path";
    EXPECT_NE(bytes.find("[ERR] statement 1"), std::string::npos) << c.name;
    return true;
}

// The configuration's path (folder and "tarn.middle.Knobset.applog.xml") past MAX_PATH.
TEST(LongPaths, AHostInADeepFolderLogsBesideItself) {
    for (const DeepHost& c : {DeepHost{"a 234-character folder", 0, 234, false},
                              DeepHost{"a 235-character folder", 0, 235, false}}) {
        EXPECT_TRUE(DeepHostLogsBesideItself(c)) << c.name << ": not started";
    }
}

// The host's own path past MAX_PATH.
TEST(LongPaths, AHostWithALongPathLogsBesideItself) {
    std::string unstarted;
    for (const DeepHost& c : {DeepHost{"a 257-character folder", 0, 257, false},
                              DeepHost{"a 300-character folder", 0, 300, false},
                              DeepHost{"a 290-character executable path", 200, 290, true}}) {
        if (!DeepHostLogsBesideItself(c)) {
            unstarted += std::string(" ") + c.name + ";";
        }
    }
    if (!unstarted.empty()) {
        GTEST_SKIP() << "the system could not start a program at the path of:" << unstarted;
    }
}

// The configuration's own path past MAX_PATH: read all the same.
TEST(LongPaths, AConfigurationInADeepFolderIsRead) {
    for (const std::size_t length : {234, 235, 300}) {
        jt::TemporaryFolder root;
        DeepFolder deep(root.Path(), length);
        const fs::path file = deep.Track(deep.Path() / "tarn.middle.Knobset.applog.xml");
        fs::copy_file(fs::path(JOTTER_TEST_DATA) / "filter_default.xml", file);
        CReferencePtr<ILogSysInfo> configuration(new CLogSysInfoFromXML(jt::Wide(file).c_str()));
        CReferencePtr<ILogFilter> filter(configuration->GetFilter());
        EXPECT_EQ(filter->IsEnabled(OLESTR("Default"), 1), S_OK) << length;
    }
}

} // namespace
