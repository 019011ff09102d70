/*
 * Exercises the C++ wrappers a host uses in place of the raw COM interfaces. The tests obtain a
 * configuration by loading a file, parsing text, wrapping a DOM node, adopting an object or
 * unmarshalling bytes, then read it back through sections and params. Where whole trees are
 * compared, both sides are flattened into a Listing first. Lookups without a match are expected to
 * give an empty optional, while failed operations throw knobset::Error with a code, and the tests
 * check the method and description it carries too.
 */
#include "knobset/host.h"

#include "server_library.h"
#include "wine_differences.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Listing =
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>;

// Flattens the tree through the range-for iterators. Vectors of pairs, unlike maps, keep document
// order and repeated names, so comparing two listings checks both. The reference to a section's
// params stays valid because listing grows only when the next section begins.
Listing walk(const knobset::Configuration& configuration) {
    Listing listing;
    for (const knobset::Section& section : configuration.sections()) {
        auto& params =
            listing.emplace_back(section.name(), decltype(Listing::value_type::second)()).second;
        for (const knobset::Param& param : section.params()) {
            params.emplace_back(param.key(), param.value());
        }
    }
    return listing;
}

// The same tree read by position instead of through the enumerators.
Listing by_position(const knobset::Configuration& configuration) {
    Listing listing;
    const knobset::Sections sections = configuration.sections();
    // Positions count from zero in LONG, the type size() is compared with. The index stays in
    // range, so the optional from at() is dereferenced directly.
    for (LONG i = 0; i < sections.size(); ++i) {
        const knobset::Section section = *sections.at(i);
        auto& params =
            listing.emplace_back(section.name(), decltype(Listing::value_type::second)()).second;
        const knobset::Params items = section.params();
        for (LONG j = 0; j < items.size(); ++j) {
            params.emplace_back(items.at(j)->key(), items.at(j)->value());
        }
    }
    return listing;
}

// The URI goes between single quotes, so it must not contain an apostrophe itself; body is
// inserted as markup, not escaped.
std::string wrap(const std::string& uri, const std::string& body) {
    return "<plugin:config xmlns:plugin='" + uri + "'>" + body + "</plugin:config>";
}

TEST(HostLibrary, ReadsAnExampleInDocumentOrderThroughEnumeratorsAndPositions) {
    const auto configuration = knobset::Configuration::load(KNOBSET_EXAMPLES_DIR "/reverb.xml");
    const Listing listing = walk(configuration);
    // Fatal, because the checks below index into the listing and would run past its end if
    // sections were missing.
    ASSERT_EQ(listing.size(), 4u);
    EXPECT_EQ(listing[0].first, "General");
    EXPECT_EQ(listing[1].second[2], std::make_pair(std::string("Mix"), std::string("25")));
    EXPECT_EQ(listing[2].second[0].second, "Cathedral");
    EXPECT_EQ(listing[3].second[1].second, "残響時間");
    EXPECT_EQ(listing[3].second[2].second, "s & %");
    // Reading by position has to give the same names, values and order as the enumerators did.
    EXPECT_EQ(listing, by_position(configuration));
}

TEST(HostLibrary, LooksUpByNameAndPositionWithNulloptForNoMatch) {
    const auto configuration = knobset::Configuration::load(KNOBSET_EXAMPLES_DIR "/reverb.xml");
    const knobset::Sections sections = configuration.sections();
    EXPECT_EQ(sections.find("Preset")->params().find("Name")->value(), "Small Room");
    EXPECT_EQ(configuration.value("Ui", "Label"), "Nachhall-Länge");
    // A missing param and a missing section give the same nullopt, so a caller of value() can't
    // tell which of the two was absent.
    EXPECT_EQ(configuration.value("Ui", "Nope"), std::nullopt);
    EXPECT_EQ(configuration.value("Nope", "Label"), std::nullopt);
    EXPECT_FALSE(sections.find("preset")); // names are case-sensitive
    // Valid positions run from 0 to size() - 1. With four sections, 3 is the last, and both -1 and
    // 4 give an empty optional instead of an exception.
    EXPECT_FALSE(sections.at(-1));
    EXPECT_FALSE(sections.at(sections.size()));
    EXPECT_EQ(sections.at(3)->name(), "Ui");
    // The UTF-16 overloads: a char16_t name goes in and value_u16() gives the text back in the
    // same encoding.
    EXPECT_EQ(sections.find(u"Ui")->params().at(1)->value_u16(), u"残響時間");
}

TEST(HostLibrary, ReadsAConfigurationInsideAHostsOwnFile) {
    const auto configuration = knobset::Configuration::load(KNOBSET_EXAMPLES_DIR "/exporter.xml");
    EXPECT_EQ(configuration.value("Export", "Header"), "Name;Größe;Datum");
    // A param that is present without text gives an empty string, as distinct from the nullopt of
    // a missing one.
    EXPECT_EQ(configuration.value("Destinations", "Archive"), "");
}

TEST(HostLibrary, TakesThePluginPrefixAsTheDocumentBindsItUnlessToldOtherwise) {
    const std::string body = "<plugin:section name='S'><plugin:param key='K'>v</plugin:param>"
                             "</plugin:section>";
    const std::string elsewhere = wrap("urn:example:plugin", body);
    // Without options the prefix stands for whatever URI the document declares for it, so this
    // unrelated namespace is read like the usual one.
    EXPECT_EQ(knobset::Configuration::parse(elsewhere).value("S", "K"), "v");
    // Spelled out with double quotes because wrap() would end the attribute at the apostrophe. The
    // DOM's SelectionNamespaces property quotes the URI as well, so such a URI has to be handled
    // when the prefix is bound.
    const std::string apostrophe =
        "<plugin:config xmlns:plugin=\"http://vendor.example/a'b\">" + body + "</plugin:config>";
    EXPECT_EQ(knobset::Configuration::parse(apostrophe).value("S", "K"), "v");

    const knobset::LoadOptions insist{"urn:knobset:plugin"};
    // With a namespace given, elements in another one simply don't match: the result is a
    // configuration with no sections, not an error.
    EXPECT_EQ(knobset::Configuration::parse(elsewhere, insist).sections().size(), 0);
    EXPECT_EQ(
        knobset::Configuration::parse(wrap("urn:knobset:plugin", body), insist).value("S", "K"),
        "v");
}

TEST(HostLibrary, ReadsFromTheHostsOwnNode) {
    knobset::Ref<IXMLDOMDocument2> document;
    ASSERT_EQ(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IXMLDOMDocument2, document.put_void()),
              S_OK);
    // XPath in the DOM resolves a prefix through SelectionNamespaces, not through the document's
    // declarations. from_node() is given only the node here, so the host sets the property on its
    // document beforehand.
    const knobset::Bstr property(OLESTR("SelectionNamespaces"));
    const knobset::Variant namespaces(knobset::Bstr(OLESTR("xmlns:plugin='urn:knobset:plugin'")));
    ASSERT_EQ(document->setProperty(property.get(), namespaces.get()), S_OK);
    const knobset::Bstr xml(knobset::to_utf16(
        wrap("urn:knobset:plugin", "<plugin:section name='A'/><plugin:section name='B'/>")));
    VARIANT_BOOL loaded = VARIANT_FALSE;
    // loadXML answers S_FALSE, a success code, for text it can't parse. Comparing with S_OK
    // catches that, where a FAILED check would let it pass.
    ASSERT_EQ(document->loadXML(xml.get(), &loaded), S_OK);
    knobset::Ref<IXMLDOMNode> node;
    ASSERT_EQ(document->QueryInterface(IID_IXMLDOMNode, node.put_void()), S_OK);

    const auto configuration = knobset::Configuration::from_node(node.get());
    EXPECT_EQ(configuration.sections().size(), 2);
    EXPECT_EQ(configuration.sections().at(1)->name(), "B");
    // A section without params gives an empty range, so a loop over it makes no pass.
    EXPECT_TRUE(configuration.sections().at(0)->params().begin() ==
                configuration.sections().at(0)->params().end());
}

// A host that loads its own document binds the prefix as load() does and hands over the
// node it is given: the document for a configuration at the root, the root element of a
// host's file otherwise.
TEST(HostLibrary, BindsThePluginPrefixInTheHostsOwnDocument) {
    // One document and what binding should make of it: bound is the namespace the prefix ends up
    // with, node_name the DOM name of the node handed back, and sections the number then read from
    // that node.
    struct Case {
        std::string xml;
        knobset::LoadOptions options;
        std::string bound;
        const char* node_name;
        LONG sections;
    };
    const std::string body = "<plugin:section name='S'/>";
    // In order: a configuration at the root takes the document's URI; one inside a host's file
    // does too, but the node is the root element. A document that declares no plugin prefix falls
    // back to urn:knobset:plugin and has no sections. In the last row the option wins over the
    // document's own URI, so its one section no longer matches.
    const std::vector<Case> cases{
        {wrap("urn:example:plugin", body), {}, "urn:example:plugin", "#document", 1},
        {"<host>" + wrap("http://vendor.example/p", body) + "</host>",
         {},
         "http://vendor.example/p",
         "host",
         1},
        {"<host/>", {}, "urn:knobset:plugin", "host", 0},
        {wrap("urn:example:plugin", body),
         {"urn:knobset:plugin"},
         "urn:knobset:plugin",
         "#document",
         0},
    };
    for (const Case& test : cases) {
        knobset::Ref<IXMLDOMDocument2> document;
        ASSERT_EQ(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IXMLDOMDocument2, document.put_void()),
                  S_OK);
        const knobset::Bstr xml(knobset::to_utf16(test.xml));
        VARIANT_BOOL loaded = VARIANT_FALSE;
        ASSERT_EQ(document->loadXML(xml.get(), &loaded), S_OK) << test.xml;

        // Binding comes after loadXML because the namespace may be taken from the loaded document,
        // and before from_node(), which reads with the prefix as bound.
        const knobset::PluginBinding bound =
            knobset::bind_plugin_prefix(document.get(), test.options);
        EXPECT_EQ(bound.plugin_namespace, test.bound) << test.xml;
        knobset::Bstr name;
        ASSERT_EQ(bound.node->get_nodeName(name.put()), S_OK);
        EXPECT_EQ(knobset::to_utf8(name.view()), test.node_name) << test.xml;
        // Reads through the returned node, which shows that the node and the binding work
        // together.
        EXPECT_EQ(knobset::Configuration::from_node(bound.node.get()).sections().size(),
                  test.sections)
            << test.xml;
    }
}

// A conversion has to use up the whole text and fit the type asked for; otherwise as<T>() throws
// instead of giving a partial or default value.
TEST(HostLibrary, ConvertsValuesStrictly) {
    const auto configuration = knobset::Configuration::parse(
        wrap("urn:knobset:plugin", "<plugin:section name='S'>"
                                   "<plugin:param key='int'>-42</plugin:param>"
                                   "<plugin:param key='plus'>+7</plugin:param>"
                                   "<plugin:param key='double'>6.5</plugin:param>"
                                   "<plugin:param key='true'>true</plugin:param>"
                                   "<plugin:param key='zero'>0</plugin:param>"
                                   "<plugin:param key='word'>loud</plugin:param>"
                                   "<plugin:param key='trailing'>3 kHz</plugin:param>"
                                   "<plugin:param key='huge'>99999999999</plugin:param>"
                                   "<plugin:param key='empty'></plugin:param>"
                                   "</plugin:section>"));
    const knobset::Params params = configuration.sections().find("S")->params();
    EXPECT_EQ(params.find("int")->as<int>(), -42);
    // A leading plus is accepted, although std::from_chars alone would refuse it.
    EXPECT_EQ(params.find("plus")->as<int>(), 7);
    EXPECT_DOUBLE_EQ(params.find("double")->as<double>(), 6.5);
    EXPECT_TRUE(params.find("true")->as<bool>());
    EXPECT_FALSE(params.find("zero")->as<bool>());
    // 99999999999 is beyond the 32-bit maximum of 2147483647 but fits long long. The same param is
    // refused as int below, so the outcome depends on the type asked for, not on the text alone.
    EXPECT_EQ(params.find("huge")->as<long long>(), 99999999999LL);

    struct Refused {
        const char* key;
        HRESULT code;
    };
    // Text that is no integer is a type mismatch: "3 kHz" is not read as 3, nor 6.5 cut to 6, and
    // empty text does not count as 0. Only a well-formed number that is too large for int reports
    // an overflow.
    for (const Refused& row :
         {Refused{"word", DISP_E_TYPEMISMATCH}, Refused{"trailing", DISP_E_TYPEMISMATCH},
          Refused{"empty", DISP_E_TYPEMISMATCH}, Refused{"double", DISP_E_TYPEMISMATCH},
          Refused{"huge", DISP_E_OVERFLOW}}) {
        try {
            params.find(row.key)->as<int>();
            // Not FAIL, which would return from the test and leave the remaining rows untried.
            ADD_FAILURE() << row.key << " converted";
        } catch (const knobset::Error& error) {
            EXPECT_EQ(error.code(), row.code) << row.key;
            // The message has to quote something, so a double quote is looked for rather than the
            // exact wording.
            EXPECT_NE(error.description().find('"'), std::string::npos) << error.what();
        }
    }
    EXPECT_THROW(params.find("word")->as<bool>(), knobset::Error);
}

TEST(HostLibrary, ReportsWhatFailedWithTheDomsReason) {
    try {
        // The start tag is never closed, so the parser refuses the text.
        knobset::Configuration::parse("<plugin:config xmlns:plugin='urn:knobset:plugin'>");
        FAIL() << "a document that is not well formed loaded";
    } catch (const knobset::Error& error) {
        EXPECT_TRUE(FAILED(error.code()));
        // The error names the COM call that failed, not the wrapper the host called.
        EXPECT_EQ(error.method(), "IXMLDOMDocument::loadXML");
        EXPECT_FALSE(error.description().empty());
        // The position in the message is checked only where the parser supplies one.
        if (!knobset::testing::wine_differs(
                knobset::testing::WineDifference::ParseErrorsCarryNoPosition)) {
            EXPECT_NE(error.description().find("line 1"), std::string::npos) << error.what();
        }
    }
    EXPECT_THROW(knobset::Configuration::load(KNOBSET_EXAMPLES_DIR "/no-such-file.xml"),
                 knobset::Error);
}

// A host that already holds the object (a proxy from another process, say) reads it as
// one it loaded, and the adopted holder keeps it alive on its own.
TEST(HostLibrary, AdoptsAConfigurationObjectItHolds) {
    knobset::Ref<ITrnKnobset> held;
    Listing expected;
    {
        const auto loaded = knobset::Configuration::load(KNOBSET_EXAMPLES_DIR "/reverb.xml");
        expected = walk(loaded);
        // The object must outlive loaded, which lets go of it at the end of this block, so held
        // needs a reference of its own.
        held = knobset::Ref<ITrnKnobset>::share(loaded.get());
    }
    // The move hands that reference over to the adopted configuration; held is not used
    // afterwards.
    const auto adopted = knobset::Configuration::adopt(std::move(held));
    EXPECT_EQ(walk(adopted), expected);
    EXPECT_EQ(adopted.value("Preset", "Name"), "Small Room");
    try {
        knobset::Configuration::adopt(knobset::Ref<ITrnKnobset>());
        FAIL() << "a null object was adopted";
    } catch (const knobset::Error& error) {
        // A null object is refused at once, under the name of the wrapper itself since no COM call
        // was made, instead of failing at the first read.
        EXPECT_EQ(error.code(), E_POINTER);
        EXPECT_EQ(error.method(), "Configuration::adopt");
    }
}

// The bytes marshal() gives unmarshal once into a configuration that reads the same.
TEST(HostLibrary, MarshalsAConfigurationForAnotherProcess) {
    const auto loaded = knobset::Configuration::load(KNOBSET_EXAMPLES_DIR "/reverb.xml");
    const std::string bytes = knobset::marshal(loaded);
    ASSERT_FALSE(bytes.empty());
    // Both ends are in this process, so this checks the round trip through the bytes; the
    // unmarshalling uses them up.
    EXPECT_EQ(walk(knobset::unmarshal(bytes)), walk(loaded));
    try {
        // Four bytes are too few for a marshalled interface, so the failure comes from COM's
        // unmarshalling call and carries its name.
        knobset::unmarshal(bytes.substr(0, 4));
        FAIL() << "cut-off bytes unmarshalled";
    } catch (const knobset::Error& error) {
        EXPECT_TRUE(FAILED(error.code()));
        EXPECT_EQ(error.method(), "CoUnmarshalInterface");
    }
}

} // namespace
