/*
 * Checks the sentence looked up for a result code: known codes give the bare text, codes the
 * system has no text for give an empty string. Each known code carries two expected sentences, and
 * one check before the loop decides whether Wine's wording applies.
 */
#include "platform/system_message.h"
#include "wine_differences.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using knobset::testing::wine_differs;
using knobset::testing::WineDifference;

// Narrows unit by unit, which keeps the text intact only while it is ASCII, as the expected
// sentences are.
std::string Ascii(const std::basic_string<WCHAR>& text) {
    return std::string(text.begin(), text.end());
}

struct MessageCase {
    HRESULT code;
    const char* text;
    const char* wine_text;
};

TEST(SystemMessageText, IsTheSystemsTextWithoutWhatEndsIt) {
    const MessageCase cases[] = {
        {S_OK, "The operation completed successfully.", "Success."},
        {E_INVALIDARG, "The parameter is incorrect.", "Invalid parameter."},
        {E_OUTOFMEMORY, "Not enough memory resources are available to complete this operation.",
         "Out of memory."},
    };
    const bool wine = wine_differs(WineDifference::SystemMessageTextsDiffer);
    for (const auto& c : cases) {
        EXPECT_EQ(Ascii(knobset::platform::SystemMessageText(static_cast<DWORD>(c.code))),
                  wine ? c.wine_text : c.text);
    }
}

TEST(SystemMessageText, IsEmptyWhereTheSystemHasNone) {
    for (const DWORD code : {0xA000BEEFu, 0x8004FFFFu}) {
        EXPECT_TRUE(knobset::platform::SystemMessageText(code).empty()) << std::hex << code;
    }
}

} // namespace
