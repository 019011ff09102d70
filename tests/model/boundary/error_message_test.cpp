// _com_error and the message texts of codes.
#include "boundary_cases.h"

#include "comclass/com_error.h"
#include "wine_differences.h"

#include <gtest/gtest.h>

namespace boundary_test {
namespace {

TEST(ReplacementMessageText, DispatchRangeByNumberOtherCodesByValue) {
    const struct {
        std::uint32_t code;
        const char* text;
    } cases[] = {
        {0x80040201u, "IDispatch error #1"},       {0x80040202u, "IDispatch error #2"},
        {0x8004FFFFu, "IDispatch error #65023"},   {0x80040200u, "Unknown error 0x80040200"},
        {0x80050201u, "Unknown error 0x80050201"}, {0xA000BEEFu, "Unknown error 0xA000BEEF"},
        {0x1234u, "Unknown error 0x1234"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Printable(comclass::ReplacementMessageText(static_cast<HRESULT>(c.code))), c.text)
            << std::hex << c.code;
    }
}

// The system's texts as Windows (and our platform) words them; Wine words them its own way.
struct SystemTextCase {
    HRESULT code;
    const char* text;
    const char* wineText;
};
constexpr SystemTextCase kSystemTexts[] = {
    {S_OK, "The operation completed successfully.", "Success."},
    {E_FAIL, "Unspecified error", "Call failed."},
    {E_OUTOFMEMORY, "Not enough memory resources are available to complete this operation.",
     "Out of memory."},
    {E_INVALIDARG, "The parameter is incorrect.", "Invalid parameter."},
};

std::string ExpectedSystemText(const SystemTextCase& c) {
    return knobset::testing::wine_differs(
               knobset::testing::WineDifference::SystemMessageTextsDiffer)
               ? c.wineText
               : c.text;
}

TEST(ErrorMessageText, IsTheSystemTextWithoutItsLineBreak) {
    for (const SystemTextCase& c : kSystemTexts) {
        EXPECT_EQ(Printable(comclass::ErrorMessageText(c.code)), ExpectedSystemText(c))
            << std::hex << c.code;
    }
}

TEST(ErrorMessageText, CodesWithoutSystemTextGetTheReplacement) {
    const struct {
        std::uint32_t code;
        const char* text;
    } cases[] = {
        {0x8004FFFFu, "IDispatch error #65023"},
        {0x8004F0A3u, "IDispatch error #61091"},
        {0xA000BEEFu, "Unknown error 0xA000BEEF"},
    };
    for (const auto& c : cases) {
        const auto code = static_cast<HRESULT>(c.code);
        ASSERT_TRUE(SystemText(code).empty()) << std::hex << c.code << " has a system text";
        EXPECT_EQ(Printable(comclass::ErrorMessageText(code)), c.text);
        EXPECT_EQ(Printable(_com_error(code).ErrorMessage()), c.text);
    }
}

TEST(ComError, CarriesItsCodeAndErrorInformation) {
    const knobset::platform::ComPtr<IErrorInfo> info =
        MakeErrorInfo(OLESTR("Dom.Source"), OLESTR("Bad \u00E9l\u00E9ment"));
    ASSERT_TRUE(info);
    const _com_error error(E_INVALIDARG, info);
    const _com_error copy = error;

    EXPECT_EQ(copy.Error(), E_INVALIDARG);
    EXPECT_EQ(copy.ErrorInfo().Get(), info.Get());
    EXPECT_EQ(copy.Source(), WideString(OLESTR("Dom.Source")));
    EXPECT_EQ(copy.Description(), WideString(OLESTR("Bad \u00E9l\u00E9ment")));
    EXPECT_EQ(Printable(copy.ErrorMessage()), ExpectedSystemText(kSystemTexts[3]));
}

TEST(ComError, WithoutErrorInformationHasEmptySourceAndDescription) {
    const _com_error error(E_POINTER);
    EXPECT_EQ(error.Error(), E_POINTER);
    EXPECT_FALSE(error.ErrorInfo());
    EXPECT_TRUE(error.Source().empty());
    EXPECT_TRUE(error.Description().empty());
}

} // namespace
} // namespace boundary_test
