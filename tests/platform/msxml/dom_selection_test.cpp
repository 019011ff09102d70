// selectNodes as the system's DOM answers it: MSXML 3 selects with XSLPattern, MSXML 6
// with XPath; prefixes resolve through SelectionNamespaces or, in XSLPattern, by the
// qualified name as written.
#include "dom_client.h"

#include <gtest/gtest.h>

namespace knobset::msxml_test {
namespace {

using Names = std::vector<std::string>;

constexpr std::string_view prefixed_document =
    "<root xmlns:plugin='urn:p' xmlns:q='urn:p'>"
    "<plugin:config><plugin:section name='a'/><q:section name='b'/><section name='c'/>"
    "<plugin:other/></plugin:config></root>";

constexpr std::string_view default_namespace_document =
    "<root xmlns='urn:d' xmlns:plugin='urn:p'><config/><plugin:config/></root>";

struct SelectionCase {
    const char* name;
    const CLSID* clsid;
    std::string_view xml;
    const char* namespaces; // null: SelectionNamespaces left alone
    const char* context;    // selected from the document first; null: the document itself
    const char* pattern;
    bool fails;
    Names expected;
};

class SelectionTest : public testing::TestWithParam<SelectionCase> {};

TEST_P(SelectionTest, FindsWhatTheSystemFinds) {
    const auto& test = GetParam();
    auto document = new_document(*test.clsid);
    ASSERT_TRUE(document);
    ASSERT_TRUE(load_xml(document.Get(), test.xml));
    if (test.namespaces) {
        ASSERT_EQ(set_property(document.Get(), "SelectionNamespaces", test.namespaces), S_OK);
    }
    ComPtr<IXMLDOMNode> context = as_node(document.Get());
    if (test.context) {
        context = single(document.Get(), test.context);
        ASSERT_TRUE(context);
    }
    const auto selection = select(context.Get(), test.pattern);
    if (test.fails) {
        EXPECT_EQ(selection.result, E_FAIL);
    } else {
        EXPECT_EQ(selection.result, S_OK);
        EXPECT_EQ(selection.names, test.expected);
    }
}

const SelectionCase selection_cases[] = {
    // XSLPattern, no SelectionNamespaces: qualified names as written.
    {"PatternPrefixAsWritten",
     &CLSID_DOMDocument30,
     prefixed_document,
     nullptr,
     "root",
     "plugin:config",
     false,
     {"plugin:config"}},
    {"PatternPathAsWritten",
     &CLSID_DOMDocument30,
     prefixed_document,
     nullptr,
     "root",
     "plugin:config/plugin:section",
     false,
     {"plugin:section"}},
    {"PatternFromDocument",
     &CLSID_DOMDocument30,
     prefixed_document,
     nullptr,
     nullptr,
     "root/plugin:config",
     false,
     {"plugin:config"}},
    {"PatternUnknownPrefixFindsNothing",
     &CLSID_DOMDocument30,
     prefixed_document,
     nullptr,
     "root",
     "x:config",
     false,
     {}},
    {"PatternLocalNameAloneFindsNothing",
     &CLSID_DOMDocument30,
     prefixed_document,
     nullptr,
     "root",
     "config",
     false,
     {}},
    {"PatternWildcards",
     &CLSID_DOMDocument30,
     prefixed_document,
     nullptr,
     "root",
     "*/*",
     false,
     {"plugin:section", "q:section", "section", "plugin:other"}},
    {"PatternUndeclaredPrefixWildcardFails",
     &CLSID_DOMDocument30,
     prefixed_document,
     nullptr,
     "root",
     "plugin:*",
     true,
     {}},
    {"PatternNameIgnoresDefaultNamespace",
     &CLSID_DOMDocument30,
     default_namespace_document,
     nullptr,
     "*",
     "config",
     false,
     {"config"}},
    // XSLPattern with SelectionNamespaces: declared prefixes match by namespace URI.
    {"PatternDeclaredPrefixMatchesUri",
     &CLSID_DOMDocument30,
     prefixed_document,
     "xmlns:plugin='urn:p'",
     "root",
     "plugin:config/plugin:section",
     false,
     {"plugin:section", "q:section"}},
    {"PatternOtherDeclaredPrefixMatchesUri",
     &CLSID_DOMDocument30,
     prefixed_document,
     "xmlns:z='urn:p'",
     "root",
     "z:config/z:section",
     false,
     {"plugin:section", "q:section"}},
    {"PatternUndeclaredPrefixStillAsWritten",
     &CLSID_DOMDocument30,
     prefixed_document,
     "xmlns:z='urn:p'",
     "root",
     "plugin:config",
     false,
     {"plugin:config"}},
    // XPath (MSXML 6): prefixes must be declared; names without one are in no namespace.
    {"XPathUndeclaredPrefixFails",
     &CLSID_DOMDocument60,
     prefixed_document,
     nullptr,
     "root",
     "plugin:config",
     true,
     {}},
    {"XPathDeclaredPrefix",
     &CLSID_DOMDocument60,
     prefixed_document,
     "xmlns:plugin='urn:p'",
     "root",
     "plugin:config/plugin:section",
     false,
     {"plugin:section", "q:section"}},
    {"XPathOtherPrefixSameUri",
     &CLSID_DOMDocument60,
     prefixed_document,
     "xmlns:z='urn:p'  xmlns:y=\"urn:y\"",
     "root",
     "z:config/z:section",
     false,
     {"plugin:section", "q:section"}},
    {"XPathDeclaredWildcard",
     &CLSID_DOMDocument60,
     prefixed_document,
     "xmlns:z='urn:p'",
     "root",
     "z:config/z:*",
     false,
     {"plugin:section", "q:section", "plugin:other"}},
    {"XPathSelfStep",
     &CLSID_DOMDocument60,
     prefixed_document,
     "xmlns:z='urn:p'",
     "root",
     "./z:config",
     false,
     {"plugin:config"}},
    {"XPathWildcards",
     &CLSID_DOMDocument60,
     prefixed_document,
     nullptr,
     "root",
     "*/*",
     false,
     {"plugin:section", "q:section", "section", "plugin:other"}},
    {"XPathNameOutsideDefaultNamespace",
     &CLSID_DOMDocument60,
     default_namespace_document,
     nullptr,
     "*",
     "config",
     false,
     {}},
    {"XPathDefaultNamespaceThroughPrefix",
     &CLSID_DOMDocument60,
     default_namespace_document,
     "xmlns:d='urn:d'",
     "*",
     "d:config",
     false,
     {"config"}},
    {"XPathPathOfThreeSteps",
     &CLSID_DOMDocument60,
     "<a><b><c>1</c><c>2</c></b><b><c>3</c></b></a>",
     nullptr,
     nullptr,
     "a/b/c",
     false,
     {"c", "c", "c"}},
    // Siblings written alike are still tested one by one: a sibling that binds the
    // prefix itself answers by its own declaration.
    {"XPathSiblingRedeclaresPrefix",
     &CLSID_DOMDocument60,
     "<r xmlns:plugin='urn:p' xmlns:other='urn:x'><plugin:s/><plugin:s xmlns:plugin='urn:x'/>"
     "<plugin:s/><q:s xmlns:q='urn:p'/><plugin:s/><other:s/><other:s xmlns:other='urn:p'/></r>",
     "xmlns:z='urn:p'",
     nullptr,
     "r/z:s",
     false,
     {"plugin:s", "plugin:s", "q:s", "plugin:s", "other:s"}},
    {"XPathSiblingRedeclaresDefaultNamespace",
     &CLSID_DOMDocument60,
     "<r><c/><c xmlns='urn:d'/><c/><c xmlns=''/></r>",
     nullptr,
     nullptr,
     "r/c",
     false,
     {"c", "c", "c"}},
    {"PatternSiblingsWrittenAlike",
     &CLSID_DOMDocument30,
     "<r xmlns:plugin='urn:p'><plugin:s/><plugin:s xmlns:plugin='urn:x'/><s/><plugin:s/></r>",
     nullptr,
     nullptr,
     "r/plugin:s",
     false,
     {"plugin:s", "plugin:s", "plugin:s"}},
};

INSTANTIATE_TEST_SUITE_P(Dom, SelectionTest, testing::ValuesIn(selection_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SelectionLanguage, DefaultsAndSwitching) {
    for (const auto* clsid : {&CLSID_DOMDocument30, &CLSID_DOMDocument60}) {
        auto document = new_document(*clsid);
        ASSERT_TRUE(load_xml(document.Get(), prefixed_document));
        const Text name(OLESTR("SelectionLanguage"));
        VARIANT value;
        VariantInit(&value);
        ASSERT_EQ(document->getProperty(name.Get(), &value), S_OK);
        ASSERT_EQ(value.vt, VT_BSTR);
        EXPECT_EQ(utf8(value.bstrVal), *clsid == CLSID_DOMDocument60 ? "XPath" : "XSLPattern");
        VariantClear(&value);

        ASSERT_EQ(set_property(document.Get(), "SelectionLanguage", "XSLPattern"), S_OK);
        EXPECT_EQ(select(document.Get(), "root/plugin:config").names, Names{"plugin:config"});
        ASSERT_EQ(set_property(document.Get(), "SelectionLanguage", "XPath"), S_OK);
        EXPECT_EQ(select(document.Get(), "root/plugin:config").result, E_FAIL);
    }
}

TEST(SelectionLanguage, RejectsUnknownSettings) {
    auto document = new_document(CLSID_DOMDocument60);
    EXPECT_EQ(set_property(document.Get(), "SelectionLanguage", "Other"), E_FAIL);
    EXPECT_EQ(set_property(document.Get(), "SelectionNamespaces", "garbage"), E_FAIL);
    EXPECT_EQ(set_property(document.Get(), "NoSuchProperty", "x"), E_FAIL);
    ASSERT_EQ(set_property(document.Get(), "SelectionNamespaces", "xmlns:z='urn:p'"), S_OK);
    const Text name(OLESTR("SelectionNamespaces"));
    VARIANT value;
    VariantInit(&value);
    ASSERT_EQ(document->getProperty(name.Get(), &value), S_OK);
    EXPECT_EQ(utf8(value.bstrVal), "xmlns:z='urn:p'");
    VariantClear(&value);
}

TEST(SelectSingleNode, AnswersFalseWhenNothingMatches) {
    auto document = new_document(CLSID_DOMDocument60);
    ASSERT_TRUE(load_xml(document.Get(), "<r><a/></r>"));
    const Text pattern(OLESTR("r/zz"));
    IXMLDOMNode* node = reinterpret_cast<IXMLDOMNode*>(1);
    EXPECT_EQ(document->selectSingleNode(pattern.Get(), &node), S_FALSE);
    EXPECT_EQ(node, nullptr);
}

} // namespace
} // namespace knobset::msxml_test
