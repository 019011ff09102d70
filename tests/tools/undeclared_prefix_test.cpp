// A file whose names use a prefix that no declaration binds is not well-formed XML to
// the host's DOM: every command that reads it says so, at the line of the name (the
// column is the DOM's own).
#include "tool_runner.h"
#include "wine_differences.h"

#include <gtest/gtest.h>

#include <string_view>

namespace knobset::tool_test {
namespace {

struct RefusalCase {
    const char* name;
    std::vector<std::string> arguments;
    int exit_code;
    bool on_standard_output; // or on error output; the other stays empty
    const char* start;       // up to the column
    const char* end;         // from after the column
};

void PrintTo(const RefusalCase& test, std::ostream* out) {
    *out << test.name;
}

class UndeclaredPrefixTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(UndeclaredPrefixTest, RefusesTheFile) {
    const RefusalCase& test = GetParam();
    const Outcome outcome = run_tool(test.arguments, fixtures_folder());
    if (knobset::testing::wine_differs(
            knobset::testing::WineDifference::UndeclaredPrefixesAccepted)) {
        EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
        return;
    }
    EXPECT_EQ(outcome.exit_code, test.exit_code);
    const std::string_view said = test.on_standard_output ? outcome.out : outcome.err;
    EXPECT_EQ(test.on_standard_output ? outcome.err : outcome.out, "");
    EXPECT_TRUE(said.starts_with(test.start)) << said;
    EXPECT_TRUE(said.ends_with(test.end)) << said;
}

INSTANTIATE_TEST_SUITE_P(
    Tool, UndeclaredPrefixTest,
    ::testing::Values(
        RefusalCase{"Show",
                    {"show", "undeclared_prefix.xml"},
                    2,
                    false,
                    "knobset: undeclared_prefix.xml:4:",
                    ": not well-formed XML: Reference to undeclared namespace prefix: 'ui'.\n"},
        RefusalCase{"Get",
                    {"get", "undeclared_prefix.xml", "General", "Title"},
                    2,
                    false,
                    "knobset: undeclared_prefix.xml:4:",
                    ": not well-formed XML: Reference to undeclared namespace prefix: 'ui'.\n"},
        RefusalCase{"Check",
                    {"check", "undeclared_prefix.xml"},
                    1,
                    true,
                    "undeclared_prefix.xml:4:",
                    ": error: not well-formed XML, the host cannot load it: Reference to "
                    "undeclared namespace prefix: 'ui'.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace knobset::tool_test
