// Files that are not well-formed text: load answers false with a failure code, on our
// DOM and on the system's.
#include "malformed_files.h"

#include <gtest/gtest.h>

namespace knobset::msxml_test {
namespace {

class MalformedFileTest : public ::testing::TestWithParam<MalformedFile> {};

TEST_P(MalformedFileTest, LoadAnswersFalseWithAFailureCode) {
    const auto& wine_loads = GetParam().wine_loads;
    const ScratchFile file(GetParam().bytes);
    auto document = new_document(CLSID_DOMDocument60);
    if (wine_loads && knobset::testing::wine_differs(*wine_loads)) {
        EXPECT_TRUE(load_file(document.Get(), file.path()));
        return;
    }
    EXPECT_FALSE(load_file(document.Get(), file.path()));
    ComPtr<IXMLDOMParseError> error;
    ASSERT_EQ(document->get_parseError(error.Put()), S_OK);
    LONG code = 0;
    ASSERT_EQ(error->get_errorCode(&code), S_OK);
    EXPECT_LT(code, 0);
}

INSTANTIATE_TEST_SUITE_P(Dom, MalformedFileTest, ::testing::ValuesIn(malformed_files()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace knobset::msxml_test
