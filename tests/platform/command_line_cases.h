// Arguments a started program must get back as they were, each with the text that stands
// for it on a command line.
#pragma once

#include "platform/types.h"

#include <string_view>

namespace knobset::platform_test {

struct QuotingCase {
    std::basic_string_view<WCHAR> argument;
    std::basic_string_view<WCHAR> quoted;
};

inline constexpr QuotingCase kQuotingCases[] = {
    {OLESTR(""), OLESTR(R"("")")},
    {OLESTR("plain"), OLESTR(R"("plain")")},
    {OLESTR("two words"), OLESTR(R"("two words")")},
    {OLESTR("a\ttab"), OLESTR("\"a\ttab\"")},
    {OLESTR(" "), OLESTR(R"(" ")")},
    {OLESTR(R"(C:\folder\file.xml)"), OLESTR(R"("C:\folder\file.xml")")},
    {OLESTR(R"(\\server\share)"), OLESTR(R"("\\server\share")")},
    {OLESTR(R"(C:\folder\)"), OLESTR(R"("C:\folder\\")")},
    {OLESTR(R"(two at the end\\)"), OLESTR(R"("two at the end\\\\")")},
    {OLESTR(R"(\)"), OLESTR(R"("\\")")},
    {OLESTR(R"(")"), OLESTR(R"("\"")")},
    {OLESTR(R"(say "hi")"), OLESTR(R"("say \"hi\"")")},
    {OLESTR(R"(one\"before)"), OLESTR(R"("one\\\"before")")},
    {OLESTR(R"(two\\"before)"), OLESTR(R"("two\\\\\"before")")},
    {OLESTR(R"(\"\)"), OLESTR(R"("\\\"\\")")},
    {OLESTR(R"(--format=json)"), OLESTR(R"("--format=json")")},
    {OLESTR("\u00FCber \u20AC"), OLESTR("\"\u00FCber \u20AC\"")},
};

} // namespace knobset::platform_test
