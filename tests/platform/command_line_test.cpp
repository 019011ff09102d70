#include "command_line_cases.h"
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using knobset::platform::AppendArgument;
using knobset::platform_test::kQuotingCases;
using Wide = std::basic_string<WCHAR>;

TEST(CommandLine, EachArgumentStandsInQuotesWithItsBackslashesEscaped) {
    for (const auto& c : kQuotingCases) {
        Wide line;
        AppendArgument(line, c.argument);
        EXPECT_EQ(line, c.quoted) << "argument " << testing::PrintToString(Wide(c.argument));
    }
}

TEST(CommandLine, ArgumentsFollowTheFirstAfterOneSpaceEach) {
    Wide line;
    AppendArgument(line, OLESTR(R"(C:\tools\knobset.exe)"));
    AppendArgument(line, OLESTR("show"));
    AppendArgument(line, OLESTR(""));
    AppendArgument(line, OLESTR(R"(C:\my files\)"));
    EXPECT_EQ(line, OLESTR(R"("C:\tools\knobset.exe" "show" "" "C:\my files\\")"));
}

} // namespace
