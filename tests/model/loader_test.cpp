// Initialize and get_Sections over real DOM documents, and over DOM objects that fail.
#include "counted_unknown.h"
#include "fake_dom.h"
#include "model_support.h"

#include <gtest/gtest.h>

namespace knobset::model_test {
namespace {

// Wraps the body in a root that declares the plugin prefix, so the cases can write plugin: names
// without declaring them. No white space is added, so the first node of the body is also the
// root's first child.
std::string Configuration(std::string_view body) {
    return std::string("<root xmlns:plugin='") + kPluginNamespace + "'>" + std::string(body) +
           "</root>";
}

// Which node of the document Initialize is handed.
enum class Given { Document, Root, RootsFirstChild };

// One document, the node of it that is handed over, and what must come out. A listing has a line
// for each section with its position, name and number of params, followed by its params indented:
// [0] "s" (1) is section "s" with one param.
struct LoadCase {
    const char* name;
    std::string xml;
    Given given;
    HRESULT result;
    std::string listing;
};

// Lets GoogleTest print the case's name in place of its bytes.
void PrintTo(const LoadCase& c, std::ostream* out) {
    *out << c.name;
}

// Gives the chosen node as IXMLDOMNode. It uses EXPECT because it returns a value, so after a
// failure the returned pointer may be null.
ComPtr<IXMLDOMNode> NodeOf(IXMLDOMDocument2* document, Given given) {
    ComPtr<IXMLDOMNode> node;
    if (given == Given::Document) {
        // The document is a node itself, and its child is the root element. That is why a config
        // that is the root can be found from here.
        EXPECT_EQ(document->QueryInterface(uuidof<IXMLDOMNode>(), node.PutVoid()), S_OK);
        return node;
    }
    ComPtr<IXMLDOMElement> root;
    EXPECT_EQ(document->get_documentElement(root.Put()), S_OK);
    if (given == Given::Root) {
        EXPECT_EQ(root->QueryInterface(uuidof<IXMLDOMNode>(), node.PutVoid()), S_OK);
    } else {
        // For a Configuration that starts with a config, this is the config element itself.
        EXPECT_EQ(root->get_firstChild(node.Put()), S_OK);
    }
    return node;
}

class Load : public ::testing::TestWithParam<LoadCase> {};

// The listing is checked after failures as well, so a case that must fail also has to leave the
// expected sections, here none.
TEST_P(Load, GivesTheListing) {
    const LoadCase& c = GetParam();
    const ComPtr<IXMLDOMDocument2> document = Parse(c.xml);
    const ComPtr<ITrnKnobset> knobset = NewKnobset();
    // The node is a temporary that is released after this statement, so the listing below is read
    // without it.
    EXPECT_EQ(Initialize(knobset.Get(), NodeOf(document.Get(), c.given).Get()), c.result);
    EXPECT_EQ(Listing(knobset.Get()), c.listing);
}

// A std::string and not a bare literal, so that a case can join two of them with + to get a
// document with two configs.
const std::string kOneSection = "<plugin:config><plugin:section name='s'>"
                                "<plugin:param key='k'>v</plugin:param>"
                                "</plugin:section></plugin:config>";

// The config is looked for among the children of the given node, so handing over the config itself
// finds nothing and still succeeds. Left-out sections leave no gap: names "1" and "3" get
// positions 0 and 1. Attribute names are case-sensitive, so Key does not count as key. A missing
// name drops the element, while an empty one keeps it. The text of a<b>b<c>c</c></b>d is joined to
// "abcd". Two configs are an error that loads neither.
INSTANTIATE_TEST_SUITE_P(
    Loader, Load,
    ::testing::Values(
        LoadCase{"no config", Configuration("<plugin:other/>"), Given::Root, S_OK, ""},
        LoadCase{"the parent of the config", Configuration(kOneSection), Given::Root, S_OK,
                 "[0] \"s\" (1)\n  [0] \"k\" = \"v\"\n"},
        LoadCase{"the config itself loads nothing", Configuration(kOneSection),
                 Given::RootsFirstChild, S_OK, ""},
        LoadCase{"the document of a config root",
                 "<plugin:config xmlns:plugin='urn:knobset:plugin'><plugin:section name='s'/>"
                 "</plugin:config>",
                 Given::Document, S_OK, "[0] \"s\" (0)\n"},
        LoadCase{"sections without name are left out",
                 Configuration("<plugin:config><plugin:section name='1'/><plugin:section/>"
                               "<plugin:section name='3'/></plugin:config>"),
                 Given::Root, S_OK, "[0] \"1\" (0)\n[1] \"3\" (0)\n"},
        LoadCase{"params without key are left out",
                 Configuration("<plugin:config><plugin:section name='s'>"
                               "<plugin:param>lost</plugin:param>"
                               "<plugin:param key='kept'>here</plugin:param>"
                               "<plugin:param Key='case'>lost</plugin:param>"
                               "</plugin:section></plugin:config>"),
                 Given::Root, S_OK, "[0] \"s\" (1)\n  [0] \"kept\" = \"here\"\n"},
        LoadCase{"empty name, key and value",
                 Configuration("<plugin:config><plugin:section name=''>"
                               "<plugin:param key=''/></plugin:section></plugin:config>"),
                 Given::Root, S_OK, "[0] \"\" (1)\n  [0] \"\" = \"\"\n"},
        LoadCase{"the value is all the text below the param",
                 Configuration("<plugin:config><plugin:section name='s'>"
                               "<plugin:param key='k'>a<b>b<c>c</c></b>d</plugin:param>"
                               "</plugin:section></plugin:config>"),
                 Given::Root, S_OK, "[0] \"s\" (1)\n  [0] \"k\" = \"abcd\"\n"},
        LoadCase{"duplicates all load, in document order",
                 Configuration("<plugin:config><plugin:section name='d'>"
                               "<plugin:param key='k'>1</plugin:param>"
                               "<plugin:param key='k'>2</plugin:param></plugin:section>"
                               "<plugin:section name='d'/></plugin:config>"),
                 Given::Root, S_OK,
                 "[0] \"d\" (2)\n  [0] \"k\" = \"1\"\n  [1] \"k\" = \"2\"\n[1] \"d\" (0)\n"},
        LoadCase{"other elements and namespaces are ignored",
                 Configuration("<plugin:config xmlns:x='urn:other'><x:section name='x'/>"
                               "<section name='y'/><plugin:section name='s' extra='e'>"
                               "<x:param key='x'/></plugin:section></plugin:config>"),
                 Given::Root, S_OK, "[0] \"s\" (0)\n"},
        LoadCase{"more than one config loads nothing", Configuration(kOneSection + kOneSection),
                 Given::Root, HRESULT_FROM_WIN32(ERROR_INVALID_DATA), ""}));

// A second load neither replaces nor merges: the same section appears again at position 1, with a
// params collection of its own content.
TEST(Loader, InitializeTwiceAppendsAgain) {
    const ComPtr<IXMLDOMDocument2> document = Parse(Configuration(kOneSection));
    const ComPtr<ITrnKnobset> knobset = NewKnobset();
    const ComPtr<IXMLDOMNode> root = NodeOf(document.Get(), Given::Root);
    ASSERT_EQ(Initialize(knobset.Get(), root.Get()), S_OK);
    ASSERT_EQ(Initialize(knobset.Get(), root.Get()), S_OK);
    EXPECT_EQ(Listing(knobset.Get()),
              "[0] \"s\" (1)\n  [0] \"k\" = \"v\"\n[1] \"s\" (1)\n  [0] \"k\" = \"v\"\n");
}

// A host may fetch the collection first and load later. The pointer it already holds must show the
// new sections.
TEST(Loader, SectionsAreOneCollectionBeforeAndAfterLoading) {
    const ComPtr<ITrnKnobset> knobset = NewKnobset();
    ComPtr<ITrnKnobsetSections> before;
    ASSERT_EQ(knobset->get_Sections(before.Put()), S_OK);
    // Starts at -1 so that the 0 expected below must have been written by get_Count.
    LONG count = -1;
    ASSERT_EQ(before->get_Count(&count), S_OK);
    EXPECT_EQ(count, 0);

    const ComPtr<IXMLDOMDocument2> document = Parse(Configuration(kOneSection));
    ASSERT_EQ(Initialize(knobset.Get(), NodeOf(document.Get(), Given::Root).Get()), S_OK);
    ComPtr<ITrnKnobsetSections> after;
    ASSERT_EQ(knobset->get_Sections(after.Put()), S_OK);
    // The same pointer, so loading fills the existing collection and does not put a new one in its
    // place.
    EXPECT_EQ(before.Get(), after.Get());
    // Asked through the early pointer, which must now count the loaded section.
    ASSERT_EQ(before->get_Count(&count), S_OK);
    EXPECT_EQ(count, 1);
}

TEST(Loader, ArgumentsThatAreNoNodeOrNoPointer) {
    const ComPtr<ITrnKnobset> knobset = NewKnobset();
    EXPECT_EQ(Initialize(knobset.Get(), nullptr), E_INVALIDARG);
    test::CountedUnknown notANode;
    EXPECT_EQ(Initialize(knobset.Get(), &notANode), E_NOINTERFACE);
    EXPECT_EQ(notANode.references(), 0u);
    EXPECT_EQ(knobset->get_Sections(nullptr), E_POINTER);
    EXPECT_EQ(Listing(knobset.Get()), "");
}

// A failure code that the tests hand to the fakes, so that finding it as the result shows that
// Initialize passes the DOM's own code on. The cast is needed because the value does not fit a
// signed 32-bit number.
const HRESULT kDomFailure = static_cast<HRESULT>(0x80041234u);

// The thread's error information, as "source|description"; empty when there is none.
std::string TakeErrorInfo() {
    // GetErrorInfo also clears the thread's error object, so reading takes it away: a second call
    // right after the first gives an empty string.
    ComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, info.Put()) != S_OK || !info) {
        return "";
    }
    return Read(info.Get(), &IErrorInfo::GetSource) + "|" +
           Read(info.Get(), &IErrorInfo::GetDescription);
}

// selectNodes fails as a DOM does: error information set, then the failure.
HRESULT FailWithErrorInfo(BSTR, IXMLDOMNodeList**) {
    // The information is written through ICreateErrorInfo and handed over through IErrorInfo, two
    // interfaces of the same object.
    ComPtr<ICreateErrorInfo> created;
    EXPECT_EQ(CreateErrorInfo(created.Put()), S_OK);
    Bstr source = BstrOf(Widen("fake DOM"));
    Bstr description = BstrOf(Widen("selection refused"));
    created->SetSource(source.Get());
    created->SetDescription(description.Get());
    ComPtr<IErrorInfo> info;
    EXPECT_EQ(created.As(info), S_OK);
    // The thread keeps its own reference, so the information outlives the local pointers released
    // on return.
    EXPECT_EQ(SetErrorInfo(0, info.Get()), S_OK);
    // The list is left untouched, and FakeNode has already nulled it.
    return kDomFailure;
}

// A way for selectNodes to go wrong, whether the node says that it supports error information, and
// the result and error text that must reach the caller.
struct DomFailureCase {
    const char* name;
    FakeNode::Select select;
    bool supportsErrorInfo;
    HRESULT result;
    std::string errorInfo;
};

void PrintTo(const DomFailureCase& c, std::ostream* out) {
    *out << c.name;
}

class DomFailure : public ::testing::TestWithParam<DomFailureCase> {};

TEST_P(DomFailure, IsTheResultOfInitialize) {
    const DomFailureCase& c = GetParam();
    // Throws away error information left on this thread by earlier work, which would otherwise be
    // taken for this case's.
    TakeErrorInfo();
    const ComPtr<FakeNode> node(new FakeNode(c.select, c.supportsErrorInfo));
    const ComPtr<ITrnKnobset> knobset = NewKnobset();
    // The cast picks one path to IUnknown. FakeNode has two, through IXMLDOMNode and through
    // ISupportErrorInfo, so a direct conversion would be ambiguous.
    EXPECT_EQ(Initialize(knobset.Get(), static_cast<IXMLDOMNode*>(node.Get())), c.result);
    // Taken before Listing makes further COM calls, which could replace or clear it.
    EXPECT_EQ(TakeErrorInfo(), c.errorInfo);
    EXPECT_EQ(Listing(knobset.Get()), "");
}

// In the first case the DOM's source and description must come through unchanged. The second sets
// none, so none may appear. The third returns S_OK without a list, which must end as E_POINTER and
// not as a successful empty load.
INSTANTIATE_TEST_SUITE_P(
    Loader, DomFailure,
    ::testing::Values(DomFailureCase{"with error information", FailWithErrorInfo, true, kDomFailure,
                                     "fake DOM|selection refused"},
                      DomFailureCase{"without error information",
                                     [](BSTR, IXMLDOMNodeList**) { return kDomFailure; }, false,
                                     kDomFailure, ""},
                      DomFailureCase{"no list", [](BSTR, IXMLDOMNodeList**) { return S_OK; }, false,
                                     E_POINTER, ""}));

// A fake root gives a fake config, which gives a list over two real sections that fails at
// position 1. The first section is loaded by then and must stay.
TEST(Loader, FailurePartWayKeepsWhatWasAppended) {
    // Real sections, handed out by a list that fails at the second.
    const ComPtr<IXMLDOMDocument2> document =
        Parse(Configuration("<plugin:config><plugin:section name='kept'/>"
                            "<plugin:section name='lost'/></plugin:config>"));
    // The path runs from the root through the config to both sections in one step, only to fetch
    // the real nodes for the fake list.
    const Bstr pattern = BstrOf(Widen("plugin:config/plugin:section"));
    ComPtr<IXMLDOMNodeList> realSections;
    ASSERT_EQ(NodeOf(document.Get(), Given::Root)->selectNodes(pattern.Get(), realSections.Put()),
              S_OK);
    // Already holds two empty pointers, so that each can be filled in place below.
    std::vector<ComPtr<IXMLDOMNode>> sections(2);
    ASSERT_EQ(realSections->get_item(0, sections[0].Put()), S_OK);
    ASSERT_EQ(realSections->get_item(1, sections[1].Put()), S_OK);

    // Answers any pattern with a new list over both sections. sections is captured by reference
    // and must therefore outlive this node, which it does as an earlier local.
    const ComPtr<FakeNode> config(new FakeNode(
        [&](BSTR, IXMLDOMNodeList** result) {
            *result = ComPtr<IXMLDOMNodeList>(new FakeList(sections, 1, kDomFailure)).Detach();
            // The list was detached from a temporary ComPtr, so the caller owns its single
            // reference and releasing it deletes the list.
            return S_OK;
        },
        false));
    // Answers with a list of exactly one config, since more than one would end the load with an
    // error before any section was read. This list has no failing position, so the S_OK given as
    // its failure is never used.
    const ComPtr<FakeNode> root(new FakeNode(
        [&](BSTR, IXMLDOMNodeList** result) {
            *result = ComPtr<IXMLDOMNodeList>(
                          new FakeList({ComPtr<IXMLDOMNode>(config.Get())}, std::nullopt, S_OK))
                          .Detach();
            return S_OK;
        },
        false));
    const ComPtr<ITrnKnobset> knobset = NewKnobset();
    // The list's own code is the result, although one section has already been added.
    EXPECT_EQ(Initialize(knobset.Get(), static_cast<IXMLDOMNode*>(root.Get())), kDomFailure);
    // No rollback: "kept" remains at position 0, and "lost" was never reached.
    EXPECT_EQ(Listing(knobset.Get()), "[0] \"kept\" (0)\n");
}

// Loads a tree and then lets go of everything but one param, watching the module's object count on
// the way.
TEST(Loader, TheTreeLivesAsLongAsTheHostHoldsAnyOfIt) {
    // Taken before the document is parsed, so the differences below also show that the DOM
    // document does not count in this module.
    const LONG before = LockCount();
    const ComPtr<IXMLDOMDocument2> document = Parse(Configuration(kOneSection));
    // Declared outside the block so that it outlives the knobset and all the collections.
    ComPtr<ITrnKnobsetParam> param;
    {
        const ComPtr<ITrnKnobset> knobset = NewKnobset();
        ASSERT_EQ(Initialize(knobset.Get(), NodeOf(document.Get(), Given::Root).Get()), S_OK);
        // The object, its sections, one section, its params and one param.
        EXPECT_EQ(LockCount(), before + 5);
        ComPtr<ITrnKnobsetSections> sections;
        ASSERT_EQ(knobset->get_Sections(sections.Put()), S_OK);
        ComPtr<ITrnKnobsetSection> section;
        ASSERT_EQ(sections->get_Item(PositionIndex(0), section.Put()), S_OK);
        ComPtr<ITrnKnobsetParams> params;
        ASSERT_EQ(section->get_Params(params.Put()), S_OK);
        ASSERT_EQ(params->get_Item(PositionIndex(0), param.Put()), S_OK);
    }
    // From 5 down to 1: the param holds no reference to the objects above it, or they would still
    // be counted.
    EXPECT_EQ(LockCount(), before + 1);
    // The value is the param's own, readable after its parents are gone.
    EXPECT_EQ(Read(param.Get(), &ITrnKnobsetParam::get_Value), "v");
    param.Reset();
    // Nothing remains once the last reference is dropped, so no objects of the tree keep each
    // other alive in a cycle.
    EXPECT_EQ(LockCount(), before);
}

} // namespace
} // namespace knobset::model_test
