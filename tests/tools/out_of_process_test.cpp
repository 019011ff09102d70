// show and get with --out-of-process: a child loads the file and the tool reads it
// through the proxies. Whatever the file, the tool must answer byte for byte as it does
// in process: listings, exit codes and messages alike.
#include "tool_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace knobset::tool_test {
namespace {

// Every XML file under folder, in a stable order.
std::vector<std::string> xml_files_under(const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().extension() == ".xml") {
            files.push_back(entry.path().generic_string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

struct Folder {
    const char* name;
    std::string (*path)();
};

class OutOfProcessShow : public testing::TestWithParam<Folder> {};

TEST_P(OutOfProcessShow, AnswersAsInProcessForEveryFile) {
    const std::vector<std::string> files = xml_files_under(GetParam().path());
    ASSERT_FALSE(files.empty());
    bool shown = false;
    for (const std::string& file : files) {
        for (const char* format : {"text", "json"}) {
            const Outcome local = run_tool({"show", file, "--format", format});
            const Outcome remote = run_tool({"show", "--out-of-process", file, "--format", format});
            EXPECT_EQ(remote.exit_code, local.exit_code) << file << " " << format;
            EXPECT_EQ(remote.out, local.out) << file << " " << format;
            EXPECT_EQ(remote.err, local.err) << file << " " << format;
            shown = shown || (local.exit_code == 0 && !local.out.empty());
        }
    }
    EXPECT_TRUE(shown) << "no file in the folder was shown";
}

INSTANTIATE_TEST_SUITE_P(Files, OutOfProcessShow,
                         testing::Values(Folder{"Examples", examples_folder},
                                         Folder{"Fixtures", fixtures_folder},
                                         Folder{"TestData", test_data_folder}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OutOfProcess, FailsAsInProcess) {
    const std::vector<std::vector<std::string>> cases{
        {"show", "missing.xml"},
        {"get", "missing.xml", "General"},
        {"show", "not_well_formed.xml"},
        {"get", "empty_config.xml", "General"},
        {"show", "other_namespace.xml", "--namespace", "urn:knobset:plugin"},
        {"get", "vendor_namespace.xml", "General", "--namespace=urn:example:plugin"},
        {"show", "two_configs.xml"},
        {"show", "dtd_entity.xml"},
    };
    for (const std::vector<std::string>& arguments : cases) {
        std::vector<std::string> remote_arguments = arguments;
        remote_arguments.insert(remote_arguments.begin() + 1, "--out-of-process");
        const Outcome local = run_tool(arguments, fixtures_folder());
        const Outcome remote = run_tool(remote_arguments, fixtures_folder());
        EXPECT_EQ(remote.exit_code, local.exit_code) << arguments[1];
        EXPECT_EQ(remote.out, local.out) << arguments[1];
        EXPECT_EQ(remote.err, local.err) << arguments[1];
    }
    EXPECT_EQ(run_tool({"show", "--out-of-process", "missing.xml"}, fixtures_folder()).err,
              "knobset: missing.xml: no such file\n");
}

TEST(OutOfProcess, AppliesToShowAndGetOnly) {
    const Outcome refused = run_tool({"check", "--out-of-process", "clean.xml"}, fixtures_folder());
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "knobset: --out-of-process applies to show and get\n");
}

} // namespace
} // namespace knobset::tool_test
