// Navigation, attribute maps, node lists, names and load failures, as a client of the
// system's DOM sees them.
#include "dom_client.h"

#include <gtest/gtest.h>

namespace knobset::msxml_test {
namespace {

std::vector<std::string> child_names(IXMLDOMNode* node) {
    ComPtr<IXMLDOMNodeList> children;
    EXPECT_EQ(node->get_childNodes(children.Put()), S_OK);
    std::vector<std::string> names;
    ComPtr<IXMLDOMNode> child;
    while (children->nextNode(child.Put()) == S_OK) {
        BSTR name = nullptr;
        child->get_nodeName(&name);
        names.push_back(take(name));
    }
    return names;
}

ComPtr<IXMLDOMElement> root_of(IXMLDOMDocument2* document) {
    ComPtr<IXMLDOMElement> root;
    EXPECT_EQ(document->get_documentElement(root.Put()), S_OK);
    return root;
}

TEST(ChildNodes, WhiteSpaceOnlyTextIsNoChildUnlessPreserved) {
    constexpr std::string_view xml = "<r>\n <a/>\n <b/>\n <!-- c -->\n</r>";
    auto document = new_document(CLSID_DOMDocument60);
    ASSERT_TRUE(load_xml(document.Get(), xml));
    EXPECT_EQ(child_names(root_of(document.Get()).Get()),
              (std::vector<std::string>{"a", "b", "#comment"}));

    document->put_preserveWhiteSpace(VARIANT_TRUE);
    ASSERT_TRUE(load_xml(document.Get(), xml));
    EXPECT_EQ(child_names(root_of(document.Get()).Get()),
              (std::vector<std::string>{"#text", "a", "#text", "b", "#text", "#comment", "#text"}));
}

TEST(ChildNodes, DocumentHoldsDeclarationCommentsAndRoot) {
    auto document = new_document(CLSID_DOMDocument60);
    ASSERT_TRUE(load_xml(document.Get(), "<?xml version='1.0'?>\n<!-- top -->\n<r/>\n"));
    EXPECT_EQ(child_names(as_node(document.Get()).Get()),
              (std::vector<std::string>{"xml", "#comment", "r"}));
}

TEST(Navigation, ParentsSiblingsAndOwner) {
    auto document = new_document(CLSID_DOMDocument60);
    ASSERT_TRUE(load_xml(document.Get(), "<r><a/>text<b/></r>"));
    const auto a = single(document.Get(), "r/a");
    ComPtr<IXMLDOMNode> next;
    ASSERT_EQ(a->get_nextSibling(next.Put()), S_OK);
    EXPECT_EQ(text_of(next.Get()), "text");
    ComPtr<IXMLDOMNode> previous;
    EXPECT_EQ(a->get_previousSibling(previous.Put()), S_FALSE);
    EXPECT_FALSE(previous);

    ComPtr<IXMLDOMNode> root;
    ASSERT_EQ(a->get_parentNode(root.Put()), S_OK);
    ComPtr<IXMLDOMNode> top;
    ASSERT_EQ(root->get_parentNode(top.Put()), S_OK);
    DOMNodeType type = NODE_INVALID;
    ASSERT_EQ(top->get_nodeType(&type), S_OK);
    EXPECT_EQ(type, NODE_DOCUMENT);

    ComPtr<IXMLDOMDocument> owner;
    ASSERT_EQ(a->get_ownerDocument(owner.Put()), S_OK);
    ASSERT_TRUE(owner);
    ComPtr<IXMLDOMElement> owner_root;
    ASSERT_EQ(owner->get_documentElement(owner_root.Put()), S_OK);
    BSTR name = nullptr;
    owner_root->get_nodeName(&name);
    EXPECT_EQ(take(name), "r");
}

TEST(AttributeMap, LooksUpByQualifiedNameAndAnswersFalseWhenAbsent) {
    auto document = new_document(CLSID_DOMDocument60);
    ASSERT_TRUE(load_xml(document.Get(), "<r xmlns:p='urn:p' name='n' p:key='k'/>"));
    ComPtr<IXMLDOMNamedNodeMap> attributes;
    ASSERT_EQ(root_of(document.Get())->get_attributes(attributes.Put()), S_OK);
    LONG length = 0;
    ASSERT_EQ(attributes->get_length(&length), S_OK);
    EXPECT_EQ(length, 3);

    const Text qualified(OLESTR("p:key"));
    ComPtr<IXMLDOMNode> key;
    ASSERT_EQ(attributes->getNamedItem(qualified.Get(), key.Put()), S_OK);
    EXPECT_EQ(text_of(key.Get()), "k");
    BSTR text = nullptr;
    ASSERT_EQ(key->get_baseName(&text), S_OK);
    EXPECT_EQ(take(text), "key");
    ASSERT_EQ(key->get_namespaceURI(&text), S_OK);
    EXPECT_EQ(take(text), "urn:p");

    ComPtr<IXMLDOMAttribute> name_attribute;
    const Text name(OLESTR("name"));
    ComPtr<IXMLDOMNode> name_node;
    ASSERT_EQ(attributes->getNamedItem(name.Get(), name_node.Put()), S_OK);
    ASSERT_EQ(name_node->QueryInterface(uuidof<IXMLDOMAttribute>(),
                                        reinterpret_cast<void**>(name_attribute.Put())),
              S_OK);
    VARIANT value;
    VariantInit(&value);
    ASSERT_EQ(name_attribute->get_value(&value), S_OK);
    ASSERT_EQ(value.vt, VT_BSTR);
    EXPECT_EQ(utf8(value.bstrVal), "n");
    VariantClear(&value);

    for (const auto* absent : {OLESTR("missing"), OLESTR("Name"), OLESTR("key")}) {
        const Text missing(absent);
        IXMLDOMNode* item = reinterpret_cast<IXMLDOMNode*>(1);
        EXPECT_EQ(attributes->getNamedItem(missing.Get(), &item), S_FALSE);
        EXPECT_EQ(item, nullptr);
    }
    IXMLDOMNode* item = reinterpret_cast<IXMLDOMNode*>(1);
    EXPECT_EQ(attributes->get_item(3, &item), S_FALSE);
    EXPECT_EQ(item, nullptr);
    EXPECT_EQ(attributes->getNamedItem(nullptr, &item), E_INVALIDARG);
}

// Names that share a start, differ only past it or hold characters beyond ASCII: each
// finds its own attribute and no other, and its text reads back whole.
TEST(AttributeMap, NamesAreComparedWhole) {
    auto document = new_document(CLSID_DOMDocument60);
    ASSERT_TRUE(load_xml(document.Get(), "<r a='1' ab='2' \xC3\xA9='3' a\xC3\xA9='\xE2\x82\xAC"
                                         "4' "
                                         "\xE2\x82\xACx='5'/>"));
    ComPtr<IXMLDOMNamedNodeMap> attributes;
    ASSERT_EQ(root_of(document.Get())->get_attributes(attributes.Put()), S_OK);
    const struct {
        std::string_view name;
        std::string_view text; // empty: no such attribute
    } cases[] = {
        {"a", "1"},
        {"ab", "2"},
        {"\xC3\xA9", "3"},
        {"a\xC3\xA9", "\xE2\x82\xAC"
                      "4"},
        {"\xE2\x82\xACx", "5"},
        {"abc", ""},
        {"b", ""},
        {"\xC3\xA9x", ""},
        {"a\xC3\xA8", ""},
        {"\xE2\x82\xAC", ""},
        {"", ""},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(std::string(name));
        const Text wanted(wide(name));
        ComPtr<IXMLDOMNode> attribute;
        ASSERT_EQ(attributes->getNamedItem(wanted.Get(), attribute.Put()),
                  text.empty() ? S_FALSE : S_OK);
        if (!text.empty()) {
            EXPECT_EQ(text_of(attribute.Get()), text);
        }
    }
}

TEST(AttributeMap, ElementsOnly) {
    auto document = new_document(CLSID_DOMDocument60);
    ASSERT_TRUE(load_xml(document.Get(), "<r>t</r>"));
    ComPtr<IXMLDOMNode> text;
    ASSERT_EQ(root_of(document.Get())->get_firstChild(text.Put()), S_OK);
    IXMLDOMNamedNodeMap* attributes = reinterpret_cast<IXMLDOMNamedNodeMap*>(1);
    EXPECT_EQ(text->get_attributes(&attributes), S_FALSE);
    EXPECT_EQ(attributes, nullptr);
}

TEST(NodeList, PositionsBeyondTheEndAnswerFalse) {
    auto document = new_document(CLSID_DOMDocument60);
    ASSERT_TRUE(load_xml(document.Get(), "<r><a/><a/></r>"));
    const Text pattern(OLESTR("r/a"));
    ComPtr<IXMLDOMNodeList> list;
    ASSERT_EQ(document->selectNodes(pattern.Get(), list.Put()), S_OK);
    for (const LONG index : {2, -1}) {
        IXMLDOMNode* item = reinterpret_cast<IXMLDOMNode*>(1);
        EXPECT_EQ(list->get_item(index, &item), S_FALSE);
        EXPECT_EQ(item, nullptr);
    }
    ComPtr<IXMLDOMNode> node;
    EXPECT_EQ(list->nextNode(node.Put()), S_OK);
    EXPECT_EQ(list->nextNode(node.Put()), S_OK);
    EXPECT_EQ(list->nextNode(node.Put()), S_FALSE);
    EXPECT_FALSE(node);
    EXPECT_EQ(list->reset(), S_OK);
    EXPECT_EQ(list->nextNode(node.Put()), S_OK);
}

TEST(Names, KindsAndValues) {
    auto document = new_document(CLSID_DOMDocument60);
    ASSERT_TRUE(
        load_xml(document.Get(),
                 "<root xmlns:plugin='urn:p'><plugin:config/>t<![CDATA[c]]><!--m--></root>"));
    const auto root = root_of(document.Get());
    const auto config = single(root.Get(), "*");
    BSTR text = nullptr;
    ASSERT_EQ(config->get_baseName(&text), S_OK);
    EXPECT_EQ(take(text), "config");
    ASSERT_EQ(config->get_prefix(&text), S_OK);
    EXPECT_EQ(take(text), "plugin");
    ASSERT_EQ(config->get_namespaceURI(&text), S_OK);
    EXPECT_EQ(take(text), "urn:p");
    EXPECT_EQ(root->get_prefix(&text), S_FALSE);
    EXPECT_EQ(root->get_namespaceURI(&text), S_FALSE);

    VARIANT value;
    VariantInit(&value);
    EXPECT_EQ(root->get_nodeValue(&value), S_FALSE);
    EXPECT_EQ(value.vt, VT_NULL);

    const struct {
        DOMNodeType type;
        const char* name;
        const char* value;
    } children[] = {{NODE_ELEMENT, "plugin:config", nullptr},
                    {NODE_TEXT, "#text", "t"},
                    {NODE_CDATA_SECTION, "#cdata-section", "c"},
                    {NODE_COMMENT, "#comment", "m"}};
    ComPtr<IXMLDOMNodeList> list;
    ASSERT_EQ(root->get_childNodes(list.Put()), S_OK);
    for (const auto& expected : children) {
        ComPtr<IXMLDOMNode> child;
        ASSERT_EQ(list->nextNode(child.Put()), S_OK);
        DOMNodeType type = NODE_INVALID;
        child->get_nodeType(&type);
        EXPECT_EQ(type, expected.type) << expected.name;
        child->get_nodeName(&text);
        EXPECT_EQ(take(text), expected.name);
        if (expected.value) {
            ASSERT_EQ(child->get_nodeValue(&value), S_OK);
            ASSERT_EQ(value.vt, VT_BSTR);
            EXPECT_EQ(utf8(value.bstrVal), expected.value);
            VariantClear(&value);
        }
    }
}

// Documents that are not well formed: the load says no, and the document is empty.
class MalformedTest : public testing::TestWithParam<const char*> {};

TEST_P(MalformedTest, LoadAnswersFalseAndReportsAFailure) {
    auto document = new_document(CLSID_DOMDocument60);
    ASSERT_TRUE(load_xml(document.Get(), "<previous/>"));
    const Text xml(wide(GetParam()));
    VARIANT_BOOL loaded = VARIANT_TRUE;
    EXPECT_EQ(document->loadXML(xml.Get(), &loaded), S_FALSE);
    EXPECT_EQ(loaded, VARIANT_FALSE);
    ComPtr<IXMLDOMParseError> error;
    ASSERT_EQ(document->get_parseError(error.Put()), S_OK);
    LONG code = 0;
    ASSERT_EQ(error->get_errorCode(&code), S_OK);
    EXPECT_LT(code, 0);
    IXMLDOMElement* root = reinterpret_cast<IXMLDOMElement*>(1);
    EXPECT_EQ(document->get_documentElement(&root), S_FALSE);
    EXPECT_EQ(root, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Dom, MalformedTest,
    testing::Values("<r><a></r>", "<r>\n  <a>\n</r>", "", "<r>&undefined;</r>", "<r/><r/>",
                    "<r a='1' a='2'/>", "<r/>text", "<r a=b/>", "<r>&#0;</r>", "<r>& x</r>",
                    "<r><!-- - -- --></r>", "<r><![CDATA[x</r>",
                    // one namespace URI and local name, two prefixes
                    "<r xmlns:p='urn:u' xmlns:q='urn:u' p:a='1' q:a='2'/>",
                    "<r xmlns:p='urn:u'><s xmlns:q='urn:u' p:a='' q:a=''/></r>",
                    "<r xmlns:p='urn:u' xmlns:q='urn:v'><s xmlns:q='urn:u' "
                    "p:a='1' q:a='2'/></r>"));

// Attributes that differ in namespace URI or local name, with the prefixes in scope.
class NamespacedAttributesTest : public testing::TestWithParam<const char*> {};

TEST_P(NamespacedAttributesTest, Load) {
    auto document = new_document(CLSID_DOMDocument60);
    EXPECT_TRUE(load_xml(document.Get(), GetParam()));
}

INSTANTIATE_TEST_SUITE_P(
    Dom, NamespacedAttributesTest,
    testing::Values(
        "<r xmlns:p='urn:u' a='1' p:a='2'/>",
        "<r xmlns:p='urn:u' xmlns:q='urn:v' p:a='1' q:a='2'/>",
        "<r xmlns:p='urn:u' p:a='1' p:b='2'/>",
        "<r xmlns:p='urn:u'><s xmlns:p='urn:v' xmlns:q='urn:u' p:a='1' q:a='2'/></r>",
        "<r xmlns:p='urn:u' xmlns:q='urn:v'><s xmlns:q='urn:u'/><t p:a='1' q:a='2'/></r>",
        "<r xmlns:p='urn:u' xmlns:q='urn:v'><s xmlns:q='urn:u'><x/></s><t p:a='1' "
        "q:a='2'/></r>"));

TEST(Load, GoodDocumentReportsNoError) {
    auto document = new_document(CLSID_DOMDocument60);
    ASSERT_TRUE(load_xml(document.Get(), "<r/>"));
    ComPtr<IXMLDOMParseError> error;
    ASSERT_EQ(document->get_parseError(error.Put()), S_OK);
    LONG code = -1;
    EXPECT_EQ(error->get_errorCode(&code), S_FALSE);
    EXPECT_EQ(code, 0);
}

TEST(Load, MissingFileAnswersFalse) {
    auto document = new_document(CLSID_DOMDocument60);
    EXPECT_FALSE(load_file(document.Get(), fixture_path("no-such-file.xml")));
    ComPtr<IXMLDOMParseError> error;
    ASSERT_EQ(document->get_parseError(error.Put()), S_OK);
    LONG code = 0;
    ASSERT_EQ(error->get_errorCode(&code), S_OK);
    EXPECT_LT(code, 0);
}

TEST(Load, PathWithBackslashes) {
    auto path = fixture_path("basic.xml");
    for (char& c : path) {
        if (c == '/') {
            c = '\\';
        }
    }
    auto document = new_document(CLSID_DOMDocument60);
    ASSERT_TRUE(load_file(document.Get(), path)) << path;
    BSTR name = nullptr;
    ASSERT_EQ(root_of(document.Get())->get_nodeName(&name), S_OK);
    EXPECT_EQ(take(name), "plugin:config");
}

TEST(Load, Utf16FileWithByteOrderMark) {
    auto document = new_document(CLSID_DOMDocument60);
    ASSERT_TRUE(load_file(document.Get(), fixture_path("utf16.xml")));
    EXPECT_EQ(text_of(single(document.Get(), "r/v").Get()), "gr\xC3\xBC\xC3\x9F dich \xE2\x82\xAC");
}

} // namespace
} // namespace knobset::msxml_test
