// The system's own splitter gives every quoted argument back, wherever it stands.
#include "command_line_cases.h"
#include "platform/command_line.h"
#include "platform/unique_memory.h"

#include <gtest/gtest.h>

#include <shellapi.h>
#include <windows.h>

#include <string>
#include <string_view>

namespace {

using knobset::platform::AppendArgument;
using knobset::platform_test::kQuotingCases;

constexpr std::wstring_view program = LR"(C:\Program Files\knobset\knobset.exe)";

TEST(CommandLine, CommandLineToArgvWGivesEveryArgumentBack) {
    for (const auto& c : kQuotingCases) {
        // Between the program and one more argument, so that its end is seen too.
        std::wstring line;
        AppendArgument(line, program);
        AppendArgument(line, c.argument);
        AppendArgument(line, L"next");
        int count = 0;
        const knobset::platform::UniqueLocalMemory<LPWSTR> words(
            CommandLineToArgvW(line.c_str(), &count));
        ASSERT_TRUE(words) << testing::PrintToString(line);
        ASSERT_EQ(count, 3) << testing::PrintToString(line);
        EXPECT_EQ(std::wstring_view(words.Get()[0]), program);
        EXPECT_EQ(std::wstring_view(words.Get()[1]), c.argument) << testing::PrintToString(line);
        EXPECT_EQ(std::wstring_view(words.Get()[2]), L"next") << testing::PrintToString(line);
    }
}

} // namespace
