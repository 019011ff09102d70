// `knobset log` reading error logs that the logging library wrote (through the test's log
// writer, the move to the backup included) and logs damaged by hand.
#include "platform/kernel.h"
#include "tool_runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace knobset::tool_test {
namespace {

// Small enough that the records below move the log to its backup once.
constexpr const char* size_limit = "1000";

// A folder of the test's own, empty at the start.
class LogFolder {
public:
    explicit LogFolder(const std::string& name)
        : path_(testing::TempDir() + "knobset-log-" + std::to_string(GetCurrentProcessId()) + "-" +
                name) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~LogFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(file(name), std::ios::binary) << bytes;
    }

private:
    std::string path_;
};

struct Writer {
    std::string process; // as the log writes them
    std::string thread;
};

// One process of the logging library writing items (see log_writer.cpp) into tarn.log.
Writer write_log(const LogFolder& folder, const std::vector<std::string>& items,
                 const char* limit = "10485760") {
    std::string lines;
    for (const std::string& item : items) {
        lines += item + "\n";
    }
    folder.write("items.txt", lines);
    const Outcome written =
        run_log_writer({folder.file("tarn.log"), limit, folder.file("items.txt")});
    EXPECT_EQ(written.exit_code, 0) << written.err;
    std::istringstream ids(written.out);
    Writer writer;
    ids >> writer.process >> writer.thread;
    return writer;
}

// Times of the moment as TIME, the host executable's path as HOST.
std::string normalised(const std::string& text) {
    static const std::regex time(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d\.\d{3})");
    static const std::regex host(R"(started: [^\n]*log_writer(\.exe)?\n)");
    return std::regex_replace(std::regex_replace(text, time, "TIME"), host, "started: HOST\n");
}

// A path as a JSON string holds it (Windows paths have backslashes).
std::string in_json(const std::string& path) {
    std::string out;
    for (const char c : path) {
        out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    }
    return out;
}

std::vector<std::string> numbered_records(int count) {
    std::vector<std::string> items;
    for (int i = 1; i <= count; ++i) {
        items.push_back("[ERR] <exception> HRESULT(0x80070057:The parameter is incorrect.) "
                        "{.\\TrnKnobsetSections," +
                        std::to_string(i) + "}");
    }
    return items;
}

std::string shown_records(const Writer& writer, int count) {
    std::string shown = "-- TIME process " + writer.process + " started: HOST\n";
    for (int i = 1; i <= count; ++i) {
        shown += "TIME [" + writer.process + ":" + writer.thread +
                 "] ERR <exception> HRESULT(0x80070057:The parameter is incorrect.) at "
                 ".\\TrnKnobsetSections:" +
                 std::to_string(i) + "\n";
    }
    return shown;
}

TEST(Log, ReadsTheBackupThenTheLogAsTheLibraryWroteThem) {
    const LogFolder folder("moved");
    const Writer writer = write_log(folder, numbered_records(10), size_limit);
    ASSERT_TRUE(std::filesystem::exists(folder.file("tarn.log.bak")));
    ASSERT_TRUE(std::filesystem::exists(folder.file("tarn.log")));

    const Outcome shown = run_tool({"log", folder.path()});
    EXPECT_EQ(shown.exit_code, 0) << shown.err;
    EXPECT_EQ(shown.err, "");
    EXPECT_EQ(normalised(shown.out), shown_records(writer, 10));

    const Outcome json = run_tool({"log", folder.file("tarn.log"), "--format", "json"});
    EXPECT_EQ(json.exit_code, 0) << json.err;
    const std::string last = json.out.substr(json.out.rfind('{'));
    EXPECT_NE(last.find("\"level\": \"ERR\", \"message\": \"<exception> "
                        "HRESULT(0x80070057:The parameter is incorrect.)\", \"source_file\": "
                        "\".\\\\TrnKnobsetSections\", \"source_line\": 10, \"hresult\": "
                        "\"0x80070057\", \"hresult_text\": \"The parameter is incorrect.\", "
                        "\"log_file\": "),
              std::string::npos)
        << last;
    EXPECT_EQ(json.out.find("process_start"), std::string::npos) << "the banner is in the backup";
}

// Two processes, each with its banner; records stamped at known times.
class TwoProcesses : public testing::Test {
protected:
    void SetUp() override {
        first_ = write_log(folder_, {"[INF] first of A {a.cpp,1}",
                                     "@2024/05/06 12:00:00.000 [ERR] <exception> "
                                     "HRESULT(0x80004005:Unspecified error) {.\\TrnKnobset,102}",
                                     "@2024/05/06 13:00:00.000 [DBG] <exception> <exception "
                                     "trace>(0x80070057:Größe) {.\\TrnKnobsetParam,60}"});
        second_ = write_log(folder_, {"[WRN] first of B {b.cpp,2}",
                                      "@2024/05/06 12:30:00.000 [ERR] from B {b.cpp,3}"});
    }

    std::string a(const std::string& rest) const {
        return " [" + first_.process + ":" + first_.thread + "] " + rest + "\n";
    }
    std::string b(const std::string& rest) const {
        return " [" + second_.process + ":" + second_.thread + "] " + rest + "\n";
    }
    std::string start(const Writer& writer) const {
        return "-- TIME process " + writer.process + " started: HOST\n";
    }
    Outcome log(std::vector<std::string> options) const {
        options.insert(options.begin(), {"log", folder_.path()});
        return run_tool(options);
    }

    LogFolder folder_{"two-processes"};
    Writer first_;
    Writer second_;
};

TEST_F(TwoProcesses, ShowsEachProcessStartBeforeItsRecords) {
    const Outcome shown = log({});
    EXPECT_EQ(shown.exit_code, 0) << shown.err;
    EXPECT_EQ(normalised(shown.out),
              start(first_) + "TIME" + a("INF first of A at a.cpp:1") + "TIME" +
                  a("ERR <exception> HRESULT(0x80004005:Unspecified error) at .\\TrnKnobset:102") +
                  "TIME" +
                  a("DBG <exception> <exception trace>(0x80070057:Größe) at "
                    ".\\TrnKnobsetParam:60") +
                  start(second_) + "TIME" + b("WRN first of B at b.cpp:2") + "TIME" +
                  b("ERR from B at b.cpp:3"));
}

TEST_F(TwoProcesses, Filters) {
    struct Case {
        std::vector<std::string> options;
        std::string shown;
    };
    const std::vector<Case> cases{
        {{"--pid", second_.process},
         start(second_) + "TIME" + b("WRN first of B at b.cpp:2") + "TIME" +
             b("ERR from B at b.cpp:3")},
        {{"--pid", "0x" + second_.process},
         start(second_) + "TIME" + b("WRN first of B at b.cpp:2") + "TIME" +
             b("ERR from B at b.cpp:3")},
        // Both ends included; the banners carry today's time.
        {{"--since", "2024-05-06 12:15", "--until", "2024/05/06 13:00:00.000"},
         "TIME" +
             a("DBG <exception> <exception trace>(0x80070057:Größe) at "
               ".\\TrnKnobsetParam:60") +
             "TIME" + b("ERR from B at b.cpp:3")},
        {{"--level", "err", "--until", "2024-05-07"},
         "TIME" + a("ERR <exception> HRESULT(0x80004005:Unspecified error) at .\\TrnKnobset:102") +
             "TIME" + b("ERR from B at b.cpp:3")},
        {{"--level", "2"},
         start(first_) + "TIME" +
             a("ERR <exception> HRESULT(0x80004005:Unspecified error) at .\\TrnKnobset:102") +
             start(second_) + "TIME" + b("WRN first of B at b.cpp:2") + "TIME" +
             b("ERR from B at b.cpp:3")},
        {{"--grep", "Größe"},
         "TIME" + a("DBG <exception> <exception trace>(0x80070057:Größe) at "
                    ".\\TrnKnobsetParam:60")},
    };
    for (const Case& test : cases) {
        const Outcome shown = log(test.options);
        EXPECT_EQ(shown.exit_code, 0) << test.options[0] << " " << shown.err;
        EXPECT_EQ(normalised(shown.out), test.shown) << test.options[0];
    }
    const Outcome none = log({"--grep", "no record says this"});
    EXPECT_EQ(none.exit_code, 1);
    EXPECT_EQ(none.out, "");
}

TEST_F(TwoProcesses, OneJsonObjectPerEntry) {
    const Outcome json = log({"--format", "json", "--grep", "from B"});
    EXPECT_EQ(json.exit_code, 0) << json.err;
    const auto decimal = [](const std::string& hex) {
        return std::to_string(std::stoul(hex, nullptr, 16));
    };
    EXPECT_EQ(json.out, "{\"type\": \"record\", \"time\": \"2024-05-06T12:30:00.000\", \"pid\": " +
                            decimal(second_.process) + ", \"tid\": " + decimal(second_.thread) +
                            ", \"level\": \"ERR\", \"message\": \"from B\", \"source_file\": "
                            "\"b.cpp\", \"source_line\": 3, \"hresult\": null, \"hresult_text\": "
                            "null, \"log_file\": \"" +
                            in_json(folder_.file("tarn.log")) + "\", \"log_line\": 11}\n");
    const Outcome start = log({"--format", "json", "--pid", first_.process, "--level", "FTL"});
    EXPECT_EQ(start.out.rfind("{\"type\": \"process_start\", \"time\": \"", 0), 0u) << start.out;
    EXPECT_NE(start.out.find("\"log_line\": 1}\n"), std::string::npos) << start.out;
    EXPECT_EQ(start.out.find('\n'), start.out.size() - 1) << start.out;
}

// Every line in its place, whatever happened to the file: a record without its banner,
// a description over two lines, garbage, a header torn off by a writer that died and the
// next record glued to it, a line ending in LF alone, a banner without its closing rule,
// an empty line and a last line without its line end.
TEST(Log, DamagedFileShowsEveryLineInItsPlace) {
    const std::string rule(79, '-');
    const LogFolder folder("damaged");
    folder.write(
        "tarn.log",
        "[2024/05/06 12:00:00.000][5E8][00001A2C] [ERR] no banner before me {x.cpp,1}\r\n"
        "[2024/05/06 12:00:01.000][5E8][00001A2C] [ERR] _com_error(0x80004005:Unspecified "
        "error<Src=\"msxml\", Desc=\"first line\r\nsecond line) {.\\TrnKnobset,102}\r\n"
        "#!garbage%%\r\n"
        "[2024/05/06 12:0[2024/05/06 12:00:02.000][7][00000001] [WRN] after a torn header "
        "{y.cpp,2}\r\n"
        "[2024/05/06 12:00:03.000][7][00000001] [INF] torn record without end"
        "[2024/05/06 12:00:04.000][7][00000001] [INF] glued {y.cpp,3}\r\n"
        "[2024/05/06 12:00:05.000][7][00000001] [DBG] LF only {y.cpp,4}\n"
        "[2024/05/06 12:00:06.000][9][00000002] " +
            rule +
            "\r\n"
            "[2024/05/06 12:00:06.000][9][00000002] C:\\host\\host.exe\r\n"
            "[2024/05/06 12:00:07.000][9][00000002] [ERR] after a broken banner {z.cpp,5}\r\n"
            "\r\n"
            "[2024/05/06 12:00:08.000][9][00000002] [ERR] last line without its end {z.cpp,6}");
    const Outcome shown = run_tool({"log", folder.path()});
    EXPECT_EQ(shown.exit_code, 0) << shown.err;
    EXPECT_EQ(shown.out,
              "2024/05/06 12:00:00.000 [5E8:00001A2C] ERR no banner before me at x.cpp:1\n"
              "2024/05/06 12:00:01.000 [5E8:00001A2C] ERR _com_error(0x80004005:Unspecified "
              "error<Src=\"msxml\", Desc=\"first line\n    second line) at .\\TrnKnobset:102\n"
              "#!garbage%%\n"
              "[2024/05/06 12:0\n"
              "2024/05/06 12:00:02.000 [7:00000001] WRN after a torn header at y.cpp:2\n"
              "2024/05/06 12:00:03.000 [7:00000001] INF torn record without end\n"
              "2024/05/06 12:00:04.000 [7:00000001] INF glued at y.cpp:3\n"
              "2024/05/06 12:00:05.000 [7:00000001] DBG LF only at y.cpp:4\n"
              "2024/05/06 12:00:06.000 [9:00000002] --- " +
                  rule +
                  "\n"
                  "2024/05/06 12:00:06.000 [9:00000002] --- C:\\host\\host.exe\n"
                  "2024/05/06 12:00:07.000 [9:00000002] ERR after a broken banner at z.cpp:5\n"
                  "\n"
                  "2024/05/06 12:00:08.000 [9:00000002] ERR last line without its end at "
                  "z.cpp:6\n");

    const Outcome json = run_tool({"log", folder.file("tarn.log"), "--format", "json"});
    EXPECT_NE(json.out.find("{\"type\": \"unparsed\", \"text\": \"#!garbage%%\", \"log_file\": \"" +
                            in_json(folder.file("tarn.log")) + "\", \"log_line\": 4}\n"),
              std::string::npos)
        << json.out;
    EXPECT_NE(
        json.out.find("\"message\": \"_com_error(0x80004005:Unspecified error<Src=\\\"msxml\\\", "
                      "Desc=\\\"first line\\r\\nsecond line)\", \"source_file\": "
                      "\".\\\\TrnKnobset\", \"source_line\": 102, \"hresult\": "
                      "\"0x80004005\", \"hresult_text\": \"Unspecified error\""),
        std::string::npos)
        << json.out;
    // Nothing dropped: an object for every line shown.
    EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '\n'), 13);
}

// The move to the backup may fall inside a banner: its lines go on in the new file.
TEST(Log, BannerCutByTheMove) {
    const std::string rule(79, '-');
    const std::string stamp = "[2024/05/06 12:00:00.000][1C][0000002A] ";
    const LogFolder folder("cut-banner");
    folder.write("tarn.log.bak", stamp + "[ERR] before {a.cpp,1}\r\n" + stamp + rule + "\r\n" +
                                     stamp + "/opt/host/bin/host\r\n");
    folder.write("tarn.log", stamp + rule + "\r\n" + stamp + "[ERR] after {a.cpp,2}\r\n");
    const std::string expected =
        "2024/05/06 12:00:00.000 [1C:0000002A] ERR before at a.cpp:1\n"
        "-- 2024/05/06 12:00:00.000 process 1C started: /opt/host/bin/host\n"
        "2024/05/06 12:00:00.000 [1C:0000002A] ERR after at a.cpp:2\n";
    EXPECT_EQ(run_tool({"log", folder.path()}).out, expected);
    const BackgroundTool follower({"log", folder.path(), "--follow"});
    EXPECT_EQ(follower.wait_for("after at a.cpp:2\n", std::chrono::seconds(60)), expected);
}

TEST(Log, FollowsAcrossTheMoveToTheBackup) {
    const LogFolder folder("follow");
    const BackgroundTool follower({"log", folder.path(), "--follow"});
    const Writer first = write_log(folder, numbered_records(10), size_limit);
    ASSERT_TRUE(std::filesystem::exists(folder.file("tarn.log.bak")));
    const std::string ten = ".\\TrnKnobsetSections:10\n";
    EXPECT_EQ(normalised(follower.wait_for(ten, std::chrono::seconds(60))),
              shown_records(first, 10));

    // A second process moves the file again, after its banner or within its records.
    const Writer second = write_log(folder, numbered_records(4), size_limit);
    const std::string expected = shown_records(first, 10) + shown_records(second, 4);
    std::string written = follower.wait_for(second.process + ":" + second.thread +
                                                "] ERR <exception> HRESULT(0x80070057:The "
                                                "parameter is incorrect.) at "
                                                ".\\TrnKnobsetSections:4\n",
                                            std::chrono::seconds(60));
    EXPECT_EQ(normalised(written), expected);
}

TEST(Log, NoLogToRead) {
    const LogFolder folder("empty");
    const Outcome none = run_tool({"log", folder.path()});
    EXPECT_EQ(none.exit_code, 2);
    EXPECT_EQ(none.err, "knobset: " + folder.path() + ": no tarn.log or tarn.log.bak in it\n");
    const Outcome missing = run_tool({"log", folder.file("tarn.log")});
    EXPECT_EQ(missing.exit_code, 2);
    EXPECT_EQ(missing.err, "knobset: " + folder.file("tarn.log") + ": no such file\n");
}

} // namespace
} // namespace knobset::tool_test
