// Reading the configuration does not depend on the caller's thread, and a read that may
// succeed later is tried again: the first statements of a host decide nothing for good.
#include "child_process.h"
#include "logging/log_sys_info_xml.h"
#include "platform/files.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace Jotter;
namespace fs = std::filesystem;
namespace jt = JotterTest;

const fs::path kConfiguration = fs::path(JOTTER_TEST_DATA) / "filter_default.xml";

// The statements that reached tarn.log, in order.
std::vector<std::string> Statements(const fs::path& log) {
    std::vector<std::string> found;
    for (const std::string& line : jt::SplitLines(jt::ReadBytes(log))) {
        const std::size_t at = line.find("[ERR] statement ");
        if (at != std::string::npos) {
            // Skips the six characters of "[ERR] ", so that the text starts at "statement"
            // whatever the line has before the tag. Lines without the tag are passed over.
            found.push_back(line.substr(at + 6));
        }
    }
    return found;
}

// One start of the host program and the statements its log must hold afterwards. In the held run
// statements 0 and 1 are missing from the expected list: they were written while the configuration
// could not be opened, and are not made up for later.
struct HostRun {
    const char* name;
    std::vector<std::string> arguments; // "{config}" stands for the configuration's path
    std::vector<std::string> expected;
};

TEST(Apartments, EveryThreadOfAHostLogs) {
    const HostRun runs[] = {
        {"first on a thread without COM",
         {"threads"},
         {"statement 0 {apartment_host,0}", "statement 1 {apartment_host,1}",
          "statement 2 {apartment_host,2}"}},
        {"first while the configuration is held",
         {"held", "{config}"},
         {"statement 2 {apartment_host,2}"}},
    };
    for (const HostRun& run : runs) {
        // Each run gets a fresh folder with its own copy of the program and configuration, so no
        // log from the run before can mix with this one.
        jt::TemporaryFolder folder;
        const fs::path program = folder.Path() / jt::SiblingProgram("apartment_host").filename();
        fs::copy_file(jt::SiblingProgram("apartment_host"), program);
        const fs::path configuration = folder.Path() / "tarn.middle.Knobset.applog.xml";
        fs::copy_file(kConfiguration, configuration);
        std::vector<std::string> arguments = run.arguments;
        for (std::string& argument : arguments) {
            // Works on a copy of the arguments because the folder's path is known only now and the
            // table is constant.
            argument = argument == "{config}" ? configuration.string() : argument;
        }
        jt::ChildProcess child(program, arguments);
        ASSERT_TRUE(child.Started()) << run.name;
        // The host has to end before the log is read, or the last statements might not be in it
        // yet.
        EXPECT_EQ(child.Wait(), 0) << run.name;
        EXPECT_EQ(Statements(folder.Path() / "tarn.log"), run.expected) << run.name;
    }
}

TEST(Apartments, AHeldConfigurationIsReadAgainLater) {
    const WideString file = jt::Wide(kConfiguration);
    // A share mode of 0 makes every other attempt to open the file fail until this handle is
    // closed.
    const HANDLE held = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    {
        CReferencePtr<CLogSysInfoFromXML> configuration(new CLogSysInfoFromXML(file.c_str()));
        EXPECT_TRUE(configuration->ReadFailedForNow());
        // GetFilter still gives a filter that can be called after a failed read; it answers
        // E_FAIL, which differs from S_FALSE, the usual plain no.
        CReferencePtr<ILogFilter> filter(configuration->GetFilter());
        EXPECT_EQ(filter->HasEntries(), E_FAIL);
    }
    CloseHandle(held);
    // A new object over the same path reads the file afresh. The first one is gone with its block,
    // so the result owes nothing to its failed read.
    CReferencePtr<CLogSysInfoFromXML> configuration(new CLogSysInfoFromXML(file.c_str()));
    EXPECT_FALSE(configuration->ReadFailedForNow());
    CReferencePtr<ILogFilter> filter(configuration->GetFilter());
    EXPECT_EQ(filter->IsEnabled(OLESTR("Default"), 1), S_OK);
}

} // namespace
