// Element and attribute prefixes must be bound by an xmlns:prefix declaration in scope:
// a document that uses one that is not fails to parse, on our DOM as on the system's.
#include "dom_client.h"
#include "wine_differences.h"

#include <gtest/gtest.h>

namespace knobset::msxml_test {
namespace {

struct PrefixCase {
    const char* name; // a test name: letters, digits and underscores
    const char* xml;
    const char* undeclared; // the prefix the failure names; null when the document loads
    LONG line = 0;
    LONG position = 0; // of the name that uses the prefix, in UTF-16 code units from 1
};

void PrintTo(const PrefixCase& test, std::ostream* out) {
    *out << test.name;
}

class PrefixTest : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(PrefixTest, LoadsOnlyWithEveryPrefixDeclared) {
    const PrefixCase& test = GetParam();
    auto document = new_document(CLSID_DOMDocument60);
    const bool loaded = load_xml(document.Get(), test.xml);
    if (!test.undeclared || knobset::testing::wine_differs(
                                knobset::testing::WineDifference::UndeclaredPrefixesAccepted)) {
        EXPECT_TRUE(loaded);
        return;
    }
    EXPECT_FALSE(loaded);
    ComPtr<IXMLDOMParseError> error;
    ASSERT_EQ(document->get_parseError(error.Put()), S_OK);
    LONG code = 0;
    LONG line = 0;
    LONG position = 0;
    BSTR reason = nullptr;
    EXPECT_EQ(error->get_errorCode(&code), S_OK);
    EXPECT_LT(code, 0);
    error->get_line(&line);
    error->get_linepos(&position);
    error->get_reason(&reason);
    EXPECT_EQ(take(reason),
              std::string("Reference to undeclared namespace prefix: '") + test.undeclared + "'.");
    EXPECT_EQ(line, test.line);
    EXPECT_EQ(position, test.position);
}

const PrefixCase prefix_cases[] = {
    {"UndeclaredElementPrefix", "<x:config xmlns:plugin='urn:knobset:plugin'/>", "x", 1, 2},
    {"UndeclaredAttributePrefix",
     "<plugin:config xmlns:plugin='urn:knobset:plugin'>\n  <plugin:param y:z='1'/>\n"
     "</plugin:config>",
     "y", 2, 17},
    {"FirstUndeclaredAttributeInDocumentOrder", "<r xmlns:p='urn:u' p:a='' z:b='' y:c=''/>", "z", 1,
     27},
    {"DeclaredOnAnAncestor", "<p:r xmlns:p='urn:u'>\n<a><p:b p:c='1'/></a>\n</p:r>", nullptr},
    {"DeclaredAfterItsUseOnTheSameElement", "<p:r p:a='1' xmlns:p='urn:u'/>", nullptr},
    {"DeclaredOnASiblingOnly", "<r>\n<a xmlns:p='urn:u'/>\n<p:b/></r>", "p", 3, 2},
    {"AttributeDeclaredOnASiblingOnly", "<r>\n<a xmlns:p='urn:u'/><b p:c='1'/></r>", "p", 2, 24},
    {"DeclaredThenOutOfScope", "<r><a xmlns:p='urn:u'><p:b/></a>\n  <p:c/></r>", "p", 2, 4},
    {"RedeclaredInsideStillBoundAfter",
     "<r xmlns:p='urn:u'><a xmlns:p='urn:v'><p:b/></a><p:c/></r>", nullptr},
    {"XmlPrefixIsAlwaysBound", "<r xml:lang='en' xml:space='preserve'><a xml:lang='de'/></r>",
     nullptr},
    {"DefaultNamespaceIsNoPrefix", "<r xmlns='urn:u'><a b='1'/></r>", nullptr},
    {"DefaultNamespaceBindsNoPrefix", "<r xmlns='urn:u'><p:a/></r>", "p", 1, 19},
    {"PrefixAfterAMultibyteCharacter", "<r>\xC3\xA4<q:a/></r>", "q", 1, 6},
};

INSTANTIATE_TEST_SUITE_P(Dom, PrefixTest, ::testing::ValuesIn(prefix_cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace knobset::msxml_test
