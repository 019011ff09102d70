// The text property, measured against the system's DOM (MSXML 6 under Wine): with
// preserveWhiteSpace off, the ends of the whole text are trimmed, white-space-only
// text nodes separate words by one space, CDATA and xml:space="preserve" keep theirs.
#include "dom_client.h"

#include <gtest/gtest.h>

namespace knobset::msxml_test {
namespace {

struct TextCase {
    const char* body; // the content of <p>
    const char* normalised;
    const char* preserved;
};

class TextTest : public testing::TestWithParam<TextCase> {
protected:
    std::string text_with(bool preserve) {
        auto document = new_document(CLSID_DOMDocument60);
        document->put_preserveWhiteSpace(preserve ? VARIANT_TRUE : VARIANT_FALSE);
        const auto xml = std::string("<r><p>") + GetParam().body + "</p></r>";
        EXPECT_TRUE(load_xml(document.Get(), xml)) << xml;
        const auto paragraph = single(document.Get(), "r/p");
        return paragraph ? text_of(paragraph.Get()) : std::string("(no p)");
    }
};

TEST_P(TextTest, Normalised) {
    EXPECT_EQ(text_with(false), GetParam().normalised);
}
TEST_P(TextTest, Preserved) {
    EXPECT_EQ(text_with(true), GetParam().preserved);
}

const TextCase text_cases[] = {
    {"  a  b  ", "a  b", "  a  b  "},
    {"\n  a\n  b\n", "a\n  b", "\n  a\n  b\n"},
    {" <x>a</x> <y>b</y> ", "a b", " a b "},
    {"<x> a </x><y> b </y>", "a  b", " a  b "},
    {"a<x/>  <y/>b", "a b", "a  b"},
    {"a<x/>\n\t<y/>b", "a b", "a\n\tb"},
    {"a  <x/>  b", "a    b", "a    b"},
    {"a<x> </x><y> </y>b", "a b", "a  b"},
    {"a<x/> <!--c--> <y/>b", "a b", "a  b"},
    {"a <x/> <y/>b", "a  b", "a  b"},
    {"<x>a  </x>  <y>  b</y>", "a     b", "a      b"},
    {"   ", "", "   "},
    {"<![CDATA[  c  d  ]]>", "  c  d  ", "  c  d  "},
    {" <![CDATA[ c ]]> ", " c ", "  c  "},
    {"a<![CDATA[ x ]]>", "a x ", "a x "},
    {"<![CDATA[x]]>  y  ", "x  y", "x  y  "},
    {" <![CDATA[]]> b", " b", "  b"},
    {"a<x/><![CDATA[  ]]><y/>b", "a  b", "a  b"},
    {"a<!-- c -->b", "ab", "ab"},
    {"a<?pi data?>b", "ab", "ab"},
    {"&#32;a&#32;", "a", " a "},
    {"a<x/>&#32;&#32;<y/>b", "a b", "a  b"},
    {"x&lt;y&amp;z&gt;&quot;&apos;", "x<y&z>\"'", "x<y&z>\"'"},
    {"a\r\nb", "a\nb", "a\nb"},
    {"a\t\tb", "a\t\tb", "a\t\tb"},
    {"&#160;a&#160;",
     "\xC2\xA0"
     "a\xC2\xA0",
     "\xC2\xA0"
     "a\xC2\xA0"},
    {"a<x>b<y>c</y></x>d", "abcd", "abcd"},
    {"a<x xml:space='preserve'>  </x>b", "a  b", "a  b"},
};

INSTANTIATE_TEST_SUITE_P(Dom, TextTest, testing::ValuesIn(text_cases));

TEST(Text, DroppedWhiteSpaceStaysOneSpaceAfterSwitchingOn) {
    auto document = new_document(CLSID_DOMDocument60);
    ASSERT_TRUE(load_xml(document.Get(), "<r><p>  a <x/>  <y/> b  </p></r>"));
    document->put_preserveWhiteSpace(VARIANT_TRUE);
    const auto paragraph = single(document.Get(), "r/p");
    EXPECT_EQ(text_of(paragraph.Get()), "  a   b  ");
}

TEST(Text, KeptWhiteSpaceIsNormalisedAfterSwitchingOff) {
    auto document = new_document(CLSID_DOMDocument60);
    document->put_preserveWhiteSpace(VARIANT_TRUE);
    ASSERT_TRUE(load_xml(document.Get(), "<r><p>  a <x/>  <y/> b  </p></r>"));
    document->put_preserveWhiteSpace(VARIANT_FALSE);
    const auto paragraph = single(document.Get(), "r/p");
    EXPECT_EQ(text_of(paragraph.Get()), "a   b");
}

// An element whose only child is one text node is read without the walk. A comment
// beside that text adds nothing, but sends the same text through the walk: every way
// of reading must give the same answer.
struct LoneTextCase {
    const char* text;
    const char* element_attributes;
};

class LoneTextTest : public testing::TestWithParam<LoneTextCase> {
protected:
    std::string text_with(std::string_view content, bool preserve_at_load, bool preserve_now) {
        auto document = new_document(CLSID_DOMDocument60);
        document->put_preserveWhiteSpace(preserve_at_load ? VARIANT_TRUE : VARIANT_FALSE);
        const auto xml = std::string("<r><p") + GetParam().element_attributes + ">" +
                         std::string(content) + "</p></r>";
        EXPECT_TRUE(load_xml(document.Get(), xml)) << xml;
        document->put_preserveWhiteSpace(preserve_now ? VARIANT_TRUE : VARIANT_FALSE);
        const auto paragraph = single(document.Get(), "r/p");
        return paragraph ? text_of(paragraph.Get()) : std::string("(no p)");
    }
};

TEST_P(LoneTextTest, ReadsAsTheWalkReadsIt) {
    const std::string text = GetParam().text;
    for (const bool at_load : {false, true}) {
        for (const bool now : {false, true}) {
            const auto lone = text_with(text, at_load, now);
            EXPECT_EQ(lone, text_with(text + "<!--c-->", at_load, now))
                << "preserve at load " << at_load << ", now " << now;
            EXPECT_EQ(lone, text_with("<!--c-->" + text, at_load, now))
                << "preserve at load " << at_load << ", now " << now;
        }
    }
}

const LoneTextCase lone_text_cases[] = {
    {"a", ""},
    {"  a  b  ", ""},
    {"\n\t a\r\n", ""},
    {"   ", ""},
    {"\n", ""},
    {"&#32;a&#32;", ""},
    {"&#160;a&#160;", ""},
    {"x&lt;y", ""},
    {"  a  ", " xml:space='preserve'"},
    {"   ", " xml:space='preserve'"},
    {"  a  ", " xml:space='default'"},
};

INSTANTIATE_TEST_SUITE_P(Dom, LoneTextTest, testing::ValuesIn(lone_text_cases));

TEST(Text, AttributeValuesAreNeverTrimmed) {
    auto document = new_document(CLSID_DOMDocument60);
    ASSERT_TRUE(load_xml(document.Get(), "<r a=' x  y ' b='&#10;z' c='1\n2\t3'/>"));
    ComPtr<IXMLDOMElement> root;
    ASSERT_EQ(document->get_documentElement(root.Put()), S_OK);
    ComPtr<IXMLDOMNamedNodeMap> attributes;
    ASSERT_EQ(root->get_attributes(attributes.Put()), S_OK);
    for (const auto& [name, value] : {std::pair{"a", " x  y "}, {"b", "\nz"}, {"c", "1 2 3"}}) {
        const Text attribute(wide(name));
        ComPtr<IXMLDOMNode> node;
        ASSERT_EQ(attributes->getNamedItem(attribute.Get(), node.Put()), S_OK);
        EXPECT_EQ(text_of(node.Get()), value) << name;
    }
}

} // namespace
} // namespace knobset::msxml_test
