// Our DOM under hostile or unusual input, its error reports and object lifetimes
// (Linux only: these are promises of our implementation, not the system's).
#include "dom_client.h"
#include "malformed_files.h"

#include "platform/msxml_classes.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <thread>
#include <vector>

namespace knobset::msxml_test {
namespace {

struct ParseReport {
    LONG code = 0;
    LONG line = 0;
    LONG position = 0;
    LONG file_position = 0;
    std::string reason;
    std::string source;
};

ParseReport parse_report(IXMLDOMDocument2* document) {
    ComPtr<IXMLDOMParseError> error;
    EXPECT_EQ(document->get_parseError(error.Put()), S_OK);
    ParseReport report;
    error->get_errorCode(&report.code);
    error->get_line(&report.line);
    error->get_linepos(&report.position);
    error->get_filepos(&report.file_position);
    BSTR text = nullptr;
    error->get_reason(&text);
    report.reason = take(text);
    error->get_srcText(&text);
    report.source = take(text);
    return report;
}

TEST(Entities, BillionLaughsFailsWithoutExpanding) {
    std::string xml = "<!DOCTYPE lolz [<!ENTITY lol 'lol'>";
    for (int level = 1; level <= 9; ++level) {
        xml += "<!ENTITY lol" + std::to_string(level) + " '";
        for (int i = 0; i < 10; ++i) {
            xml += "&lol" + (level == 1 ? std::string() : std::to_string(level - 1)) + ";";
        }
        xml += "'>";
    }
    xml += "]><lolz>&lol9;</lolz>";
    auto document = new_document(CLSID_DOMDocument60);
    EXPECT_FALSE(load_xml(document.Get(), xml));
    const auto report = parse_report(document.Get());
    EXPECT_LT(report.code, 0);
    EXPECT_EQ(report.reason, "Reference to undefined entity 'lol9'.");
}

TEST(Entities, DeclarationsAloneAndExternalSubsetsLoadWithoutFetching) {
    auto document = new_document(CLSID_DOMDocument60);
    EXPECT_TRUE(load_xml(document.Get(), "<!DOCTYPE r [<!ENTITY e 'x'>]><r>plain</r>"));
    EXPECT_TRUE(load_xml(document.Get(),
                         "<!DOCTYPE r SYSTEM 'file:///nonexistent/knobset.dtd'><r>plain</r>"));
    EXPECT_EQ(text_of(as_node(document.Get()).Get()), "plain");
}

TEST(DeepNesting, HundredThousandLevelsLoadWalkAndDestroy) {
    constexpr int depth = 100000;
    std::string xml;
    xml.reserve(depth * 8);
    for (int i = 0; i < depth; ++i) {
        xml += "<a>";
    }
    xml += "bottom";
    for (int i = 0; i < depth; ++i) {
        xml += "</a>";
    }
    auto document = new_document(CLSID_DOMDocument60);
    ASSERT_TRUE(load_xml(document.Get(), xml));
    ComPtr<IXMLDOMElement> root;
    ASSERT_EQ(document->get_documentElement(root.Put()), S_OK);
    EXPECT_EQ(text_of(as_node(root.Get()).Get()), "bottom");
    EXPECT_EQ(select(document.Get(), "a/a/a").names, std::vector<std::string>{"a"});
    BSTR xml_text = nullptr;
    ASSERT_EQ(root->get_xml(&xml_text), S_OK);
    EXPECT_EQ(SysStringLen(xml_text), xml.size());
    SysFreeString(xml_text);
    root.Reset();
    document.Reset(); // destroys the tree
}

// Every level declares a prefix: the scopes the checks keep grow and shrink with depth.
TEST(DeepNesting, NamespaceScopesAtEveryLevel) {
    constexpr int depth = 100000;
    std::string open;
    for (int i = 0; i < depth; ++i) {
        open += "<a xmlns:p='urn:" + std::to_string(i % 2) + "' p:x='1'>";
    }
    std::string close;
    for (int i = 0; i < depth; ++i) {
        close += "</a>";
    }
    auto document = new_document(CLSID_DOMDocument60);
    // At the bottom p is bound to urn:1; b's own binding of p ends with b.
    const std::string sibling = "<b xmlns:p='urn:0'/>";
    EXPECT_TRUE(
        load_xml(document.Get(), open + sibling + "<c xmlns:q='urn:0' q:x='1' p:x='2'/>" + close));
    EXPECT_FALSE(
        load_xml(document.Get(), open + sibling + "<c xmlns:q='urn:1' q:x='1' p:x='2'/>" + close));
    EXPECT_EQ(parse_report(document.Get()).reason, "Duplicate attribute.");
}

TEST(ManyAttributes, HundredThousandOnOneElement) {
    std::string attributes;
    for (int i = 0; i < 100000; ++i) {
        attributes += " p:a" + std::to_string(i) + "='" + std::to_string(i) + "'";
    }
    auto document = new_document(CLSID_DOMDocument60);
    const std::string declarations = "<r xmlns:p='urn:u' xmlns:q='urn:u'";
    ASSERT_TRUE(load_xml(document.Get(), declarations + attributes + " q:b='1'/>"));
    EXPECT_EQ(select(document.Get(), "r").names, std::vector<std::string>{"r"});
    EXPECT_FALSE(load_xml(document.Get(), declarations + attributes + " q:a99999='1'/>"));
    EXPECT_EQ(parse_report(document.Get()).reason, "Duplicate attribute.");
}

TEST(LongText, TenMegabytesOfText) {
    const std::string body(10u << 20, 'x');
    auto document = new_document(CLSID_DOMDocument60);
    ASSERT_TRUE(load_xml(document.Get(), "<r> " + body + " </r>"));
    EXPECT_EQ(text_of(as_node(document.Get()).Get()).size(), body.size());
}

std::string attribute_of(IXMLDOMNode* node, std::string_view name) {
    ComPtr<IXMLDOMElement> element;
    if (!node || FAILED(node->QueryInterface(uuidof<IXMLDOMElement>(), element.PutVoid()))) {
        return "(no element)";
    }
    VARIANT value;
    VariantInit(&value);
    element->getAttribute(Text(wide(name)).Get(), &value);
    const std::string text = value.vt == VT_BSTR ? utf8(value.bstrVal) : "(no attribute)";
    VariantClear(&value);
    return text;
}

// The only '&' of a document at every offset of a block of the text as loadXML gets it,
// with nothing but ASCII before it or past a character beyond ASCII: in a text, in an
// attribute value, and as the reference that fails.
TEST(References, ReplacedWhereverTheOnlyAmpersandFalls) {
    for (const std::string lead : {"", "\xC3\xA9"}) {
        for (std::size_t length = 0; length < 40; ++length) {
            const std::string padding = lead + std::string(length, 'x');
            SCOPED_TRACE(::testing::Message() << "padding " << padding);
            auto document = new_document(CLSID_DOMDocument60);
            ASSERT_TRUE(load_xml(document.Get(), "<r>" + padding + "<a>x&amp;y</a></r>"));
            EXPECT_EQ(text_of(single(document.Get(), "r/a").Get()), "x&y");
            ASSERT_TRUE(load_xml(document.Get(), "<r>" + padding + "<a v='&lt;'/></r>"));
            EXPECT_EQ(attribute_of(single(document.Get(), "r/a").Get(), "v"), "<");
            EXPECT_FALSE(load_xml(document.Get(), "<r>" + padding + "<a>&bogus;</a></r>"));
            const auto report = parse_report(document.Get());
            EXPECT_EQ(report.reason, "Reference to undefined entity 'bogus'.");
            EXPECT_EQ(report.position, static_cast<LONG>(7 + length + (lead.empty() ? 0 : 1)));
        }
    }
}

struct BadInput {
    const char* xml;
    LONG line;
    LONG position;
    const char* source;
};

class ParseErrorTest : public ::testing::TestWithParam<BadInput> {};

TEST_P(ParseErrorTest, SaysWhereAndWhy) {
    auto document = new_document(CLSID_DOMDocument60);
    EXPECT_FALSE(load_xml(document.Get(), GetParam().xml));
    const auto report = parse_report(document.Get());
    EXPECT_EQ(report.code, E_FAIL);
    EXPECT_FALSE(report.reason.empty());
    EXPECT_EQ(report.line, GetParam().line);
    EXPECT_EQ(report.position, GetParam().position);
    EXPECT_EQ(report.source, GetParam().source);
}

INSTANTIATE_TEST_SUITE_P(
    Robustness, ParseErrorTest,
    ::testing::Values(
        BadInput{"<r>\n  <a>\n</r>", 3, 3, "</r>"},
        BadInput{"<r>\n  x &bogus; y\n</r>", 2, 5, "  x &bogus; y"},
        BadInput{"<r>\n <a b='1' b='2'/></r>", 2, 3, " <a b='1' b='2'/></r>"},
        BadInput{"<r/>\n<s/>", 2, 2, "<s/>"},
        BadInput{"<r>\xC3\xA4\x01</r>", 1, 5, "<r>\xC3\xA4\x01</r>"},
        // The line's last character is kept whole.
        BadInput{"<r>\n  x &bogus; \xC3\xA4\n</r>", 2, 5, "  x &bogus; \xC3\xA4"},
        BadInput{"<r>\n  x &bogus; \xE2\x82\xAC</r>", 2, 5, "  x &bogus; \xE2\x82\xAC</r>"},
        // Attributes are compared by namespace URI and local name.
        BadInput{"<r xmlns:p='urn:u'\n   xmlns:q='urn:u'>\n <s p:a='1' q:a='2'/></r>", 3, 3,
                 " <s p:a='1' q:a='2'/></r>"},
        BadInput{"<r xmlns:p='urn:u'>\n<s xmlns:q='urn:v'>\n<t xmlns:q='urn:u' "
                 "q:a='1' p:a='2'/></s></r>",
                 3, 2, "<t xmlns:q='urn:u' q:a='1' p:a='2'/></s></r>"},
        // Prefixes must be declared: at the name that uses one that is not.
        BadInput{"<r>\n <p:a/></r>", 2, 3, " <p:a/></r>"},
        BadInput{"<r xmlns:p='urn:u'>\n<a p:b='' q:c=''/></r>", 2, 11, "<a p:b='' q:c=''/></r>"}));

TEST(ParseError, LongLineIsCutBetweenCharacters) {
    std::string line = "<r>&bogus; ";
    for (int i = 0; i < 600; ++i) {
        line += "\xC3\xA4";
    }
    auto document = new_document(CLSID_DOMDocument60);
    EXPECT_FALSE(load_xml(document.Get(), line + "</r>"));
    const auto report = parse_report(document.Get());
    EXPECT_EQ(report.position, 4);
    // 1024 bytes would end inside the 507th character.
    EXPECT_EQ(report.source, line.substr(0, 11 + 2 * 506));
}

class MalformedFileReportTest : public ::testing::TestWithParam<MalformedFile> {};

TEST_P(MalformedFileReportTest, SaysWhereAndWhy) {
    const ScratchFile file(GetParam().bytes);
    auto document = new_document(CLSID_DOMDocument60);
    EXPECT_FALSE(load_file(document.Get(), file.path()));
    const auto report = parse_report(document.Get());
    EXPECT_EQ(report.code, E_FAIL);
    EXPECT_EQ(report.reason, "An invalid character was found in text content.");
    EXPECT_EQ(report.line, GetParam().line);
    EXPECT_EQ(report.position, GetParam().position);
    EXPECT_GE(report.file_position, report.position - 1);
}

INSTANTIATE_TEST_SUITE_P(Robustness, MalformedFileReportTest,
                         ::testing::ValuesIn(malformed_files()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ParseError, BadBytesInTheSourceLineBecomeReplacementCharacters) {
    const ScratchFile file("<a>" + std::string(10, '\x80') + "b</a>");
    auto document = new_document(CLSID_DOMDocument60);
    EXPECT_FALSE(load_file(document.Get(), file.path()));
    std::string expected = "<a>";
    for (int i = 0; i < 10; ++i) {
        expected += "\xEF\xBF\xBD";
    }
    EXPECT_EQ(parse_report(document.Get()).source, expected + "b</a>");
}

TEST(ParseError, BadUtf8InAFile) {
    char path[] = "/tmp/knobset-msxml-XXXXXX";
    const int descriptor = mkstemp(path);
    ASSERT_GE(descriptor, 0);
    constexpr char bytes[] = "<r>\xFF\xFE</r>";
    ASSERT_EQ(write(descriptor, bytes, sizeof bytes - 1), static_cast<ssize_t>(sizeof bytes - 1));
    close(descriptor);
    auto document = new_document(CLSID_DOMDocument60);
    EXPECT_FALSE(load_file(document.Get(), path));
    EXPECT_EQ(parse_report(document.Get()).position, 4);
    unlink(path);
}

TEST(ParseError, LoneSurrogateInLoadXml) {
    auto document = new_document(CLSID_DOMDocument60);
    const OLECHAR xml[] = {u'<', u'r', u'>', 0xD800, u'<', u'/', u'r', u'>', 0};
    const Text text(xml);
    VARIANT_BOOL loaded = VARIANT_TRUE;
    EXPECT_EQ(document->loadXML(text.Get(), &loaded), S_FALSE);
    EXPECT_EQ(loaded, VARIANT_FALSE);
    const auto report = parse_report(document.Get());
    EXPECT_EQ(report.reason, "An invalid character was found in text content.");
    EXPECT_EQ(report.line, 1);
    EXPECT_EQ(report.position, 4);
    EXPECT_EQ(report.source, "<r>\xEF\xBF\xBD</r>");
}

// The text is first made UTF-8 whole: a lone surrogate anywhere is the failure, before
// any character XML does not allow.
TEST(ParseError, LoneSurrogateOutranksAnEarlierInvalidCharacter) {
    auto document = new_document(CLSID_DOMDocument60);
    const OLECHAR xml[] = {u'<', u'r', u'>', 0x1, u'\n', 0xDC00, u'<', u'/', u'r', u'>', 0};
    const Text text(xml);
    VARIANT_BOOL loaded = VARIANT_TRUE;
    EXPECT_EQ(document->loadXML(text.Get(), &loaded), S_FALSE);
    const auto report = parse_report(document.Get());
    EXPECT_EQ(report.line, 2);
    EXPECT_EQ(report.position, 1);
    EXPECT_EQ(report.source, "\xEF\xBF\xBD</r>");
}

TEST(ErrorInformation, FailedSelectionDescribesItself) {
    auto document = new_document(CLSID_DOMDocument60);
    ASSERT_TRUE(load_xml(document.Get(), "<r/>"));
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(select(document.Get(), "plugin:config").result, E_FAIL);

    ComPtr<ISupportErrorInfo> support;
    ASSERT_EQ(document->QueryInterface(uuidof<ISupportErrorInfo>(),
                                       reinterpret_cast<void**>(support.Put())),
              S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(uuidof<IXMLDOMNode>()), S_OK);
    ComPtr<IErrorInfo> info;
    ASSERT_EQ(GetErrorInfo(0, info.Put()), S_OK);
    BSTR text = nullptr;
    ASSERT_EQ(info->GetSource(&text), S_OK);
    EXPECT_EQ(take(text), "msxml3.dll");
    ASSERT_EQ(info->GetDescription(&text), S_OK);
    EXPECT_EQ(take(text), "Reference to undeclared namespace prefix: 'plugin'.");
    GUID guid{};
    ASSERT_EQ(info->GetGUID(&guid), S_OK);
    EXPECT_TRUE(guid == uuidof<IXMLDOMNode>());
}

TEST(ErrorInformation, UnsupportedPatternsFail) {
    auto document = new_document(CLSID_DOMDocument30);
    ASSERT_TRUE(load_xml(document.Get(), "<r><a/></r>"));
    for (const char* pattern : {"", "r/", "//a", "r[1]", "@name", "r | a", "..", "a b"}) {
        EXPECT_EQ(select(document.Get(), pattern).result, E_FAIL) << pattern;
    }
}

TEST(Lifetime, NodesKeepTheirDocumentAndTree) {
    auto document = new_document(CLSID_DOMDocument60);
    ASSERT_TRUE(load_xml(document.Get(), "<r><a>first</a></r>"));
    auto node = single(document.Get(), "r/a");
    ASSERT_TRUE(load_xml(document.Get(), "<s>second</s>"));
    EXPECT_EQ(text_of(node.Get()), "first"); // the earlier tree lives on with its nodes
    document.Reset();
    ComPtr<IXMLDOMDocument> owner;
    ASSERT_EQ(node->get_ownerDocument(owner.Put()), S_OK);
    ComPtr<IXMLDOMElement> root;
    ASSERT_EQ(owner->get_documentElement(root.Put()), S_OK);
    EXPECT_EQ(text_of(as_node(root.Get()).Get()), "second");
}

ComPtr<IXMLDOMNode> named_attribute(IXMLDOMNode* element, std::string_view name) {
    ComPtr<IXMLDOMNamedNodeMap> attributes;
    EXPECT_EQ(element->get_attributes(attributes.Put()), S_OK);
    const Text wanted(wide(name));
    ComPtr<IXMLDOMNode> attribute;
    EXPECT_EQ(attributes->getNamedItem(wanted.Get(), attribute.Put()), S_OK);
    return attribute;
}

// A node that the object kept reaches: a list's first item, a map's attribute "k", or
// the object itself.
ComPtr<IXMLDOMNode> node_through(const ComPtr<IUnknown>& kept) {
    ComPtr<IXMLDOMNode> node;
    ComPtr<IXMLDOMNodeList> list;
    ComPtr<IXMLDOMNamedNodeMap> attributes;
    if (kept.As(list) == S_OK) {
        EXPECT_EQ(list->get_item(0, node.Put()), S_OK);
    } else if (kept.As(attributes) == S_OK) {
        const Text key(OLESTR("k"));
        EXPECT_EQ(attributes->getNamedItem(key.Get(), node.Put()), S_OK);
    } else {
        EXPECT_EQ(kept.As(node), S_OK);
    }
    return node;
}

// Every kind of object a tree hands out keeps that tree, and its document, after the
// document has loaded another and the client has let the document go.
TEST(Lifetime, EveryKindOfObjectKeepsItsTree) {
    const struct {
        const char* kind;
        ComPtr<IUnknown> (*obtain)(IXMLDOMDocument2* document);
        std::string_view text;
    } cases[] = {
        {"element",
         [](IXMLDOMDocument2* document) { return ComPtr<IUnknown>(single(document, "r/a").Get()); },
         "first"},
        {"node list",
         [](IXMLDOMDocument2* document) {
             const Text pattern(OLESTR("r/a"));
             ComPtr<IXMLDOMNodeList> list;
             EXPECT_EQ(document->selectNodes(pattern.Get(), list.Put()), S_OK);
             return ComPtr<IUnknown>(list.Get());
         },
         "first"},
        {"attribute map",
         [](IXMLDOMDocument2* document) {
             ComPtr<IXMLDOMNamedNodeMap> attributes;
             EXPECT_EQ(single(document, "r")->get_attributes(attributes.Put()), S_OK);
             return ComPtr<IUnknown>(attributes.Get());
         },
         "v"},
        {"attribute",
         [](IXMLDOMDocument2* document) {
             return ComPtr<IUnknown>(named_attribute(single(document, "r").Get(), "k").Get());
         },
         "v"},
        {"text node",
         [](IXMLDOMDocument2* document) {
             ComPtr<IXMLDOMNode> text;
             EXPECT_EQ(single(document, "r/a")->get_firstChild(text.Put()), S_OK);
             return ComPtr<IUnknown>(text.Get());
         },
         "first"},
    };
    for (const auto& [kind, obtain, text] : cases) {
        SCOPED_TRACE(kind);
        auto document = new_document(CLSID_DOMDocument60);
        ASSERT_TRUE(load_xml(document.Get(), "<r k='v'><a>first</a></r>"));
        const ComPtr<IUnknown> kept = obtain(document.Get());
        ASSERT_TRUE(kept);
        ASSERT_TRUE(load_xml(document.Get(), "<s>second</s>"));
        document.Reset();

        const auto node = node_through(kept);
        ASSERT_TRUE(node);
        EXPECT_EQ(text_of(node.Get()), text);
        ComPtr<IXMLDOMDocument> owner;
        ASSERT_EQ(node->get_ownerDocument(owner.Put()), S_OK);
        ComPtr<IXMLDOMElement> root;
        ASSERT_EQ(owner->get_documentElement(root.Put()), S_OK);
        EXPECT_EQ(text_of(as_node(root.Get()).Get()), "second");
    }
}

// The last holders of a tree go on other threads while the document loads new trees and
// lets the old ones go: each tree is freed once, after its last reader (the sanitizer
// builds see a double free or a late read).
TEST(Lifetime, TreesLetGoWhileOtherThreadsReleaseTheirNodes) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 50;
    auto document = new_document(CLSID_DOMDocument60);
    std::string xml = "<r>";
    for (int i = 0; i < kThreads; ++i) {
        xml += "<a k='v" + std::to_string(i) + "'>t" + std::to_string(i) + "</a>";
    }
    xml += "</r>";
    for (int round = 0; round < kRounds; ++round) {
        ASSERT_TRUE(load_xml(document.Get(), xml));
        const Text pattern(OLESTR("r/a"));
        ComPtr<IXMLDOMNodeList> list;
        ASSERT_EQ(document->selectNodes(pattern.Get(), list.Put()), S_OK);
        std::vector<ComPtr<IXMLDOMNode>> nodes(kThreads);
        for (int i = 0; i < kThreads; ++i) {
            ASSERT_EQ(list->get_item(i, nodes[i].Put()), S_OK);
        }
        list.Reset();
        std::vector<std::string> read(kThreads);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&, i] {
                auto node = std::move(nodes[i]);
                read[i] = text_of(named_attribute(node.Get(), "k").Get()) + text_of(node.Get());
            });
        }
        ASSERT_TRUE(load_xml(document.Get(), "<s/>"));
        if (round % 2 == 1) {
            document.Reset();
            document = new_document(CLSID_DOMDocument60);
        }
        for (auto& thread : threads) {
            thread.join();
        }
        for (int i = 0; i < kThreads; ++i) {
            EXPECT_EQ(read[i], "v" + std::to_string(i) + "t" + std::to_string(i));
        }
    }
}

TEST(ClassObject, ServesEveryDocumentClassAndNothingElse) {
    for (const auto* clsid :
         {&CLSID_DOMDocument, &CLSID_DOMDocument26, &CLSID_DOMDocument30, &CLSID_DOMDocument60}) {
        EXPECT_TRUE(new_document(*clsid));
    }
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(MsxmlGetClassObject(uuidof<IXMLDOMNode>(), uuidof<IClassFactory>(),
                                  reinterpret_cast<void**>(factory.Put())),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_FALSE(factory);
    ASSERT_EQ(MsxmlGetClassObject(CLSID_DOMDocument60, uuidof<IClassFactory>(),
                                  reinterpret_cast<void**>(factory.Put())),
              S_OK);
    ComPtr<IUnknown> outer_object;
    EXPECT_EQ(factory->CreateInstance(reinterpret_cast<IUnknown*>(factory.Get()),
                                      uuidof<IUnknown>(),
                                      reinterpret_cast<void**>(outer_object.Put())),
              CLASS_E_NOAGGREGATION);
}

} // namespace
} // namespace knobset::msxml_test
