// A DOM that answers S_OK but hands back nothing: every such answer ends the load with
// E_POINTER, as a failed DOM call does, and what was appended before it stays.
#include "fake_dom.h"
#include "model_support.h"

#include <gtest/gtest.h>

#include <optional>

namespace knobset::model_test {
namespace {

// Which call answers S_OK with a null result; all but the first are made while the
// second of two sections is read.
enum class NullAt {
    Nowhere,
    NodeInterface, // QueryInterface(IID_IXMLDOMNode) of the node handed to Initialize
    SelectParams,  // selectNodes of the section
    SectionItem,   // get_item of the section list
    Attributes,    // get_attributes of the section
    NamedItem,     // getNamedItem("name") of the section's attributes
    NameText,      // get_text of the section's name attribute
    ValueText,     // get_text of the section's param
};

FakeNode::Select NothingSelected() {
    return [](BSTR, IXMLDOMNodeList**) { return E_NOTIMPL; };
}

FakeNode::Select Selecting(std::vector<ComPtr<IXMLDOMNode>> nodes, std::optional<LONG> nullAt) {
    return [nodes, nullAt](BSTR, IXMLDOMNodeList** result) {
        // get_item at nullAt answers S_OK and leaves its result null.
        *result = ComPtr<IXMLDOMNodeList>(new FakeList(nodes, nullAt, S_OK)).Detach();
        return S_OK;
    };
}

FakeNode::Text TextOf(const OLECHAR* text, bool broken) {
    return [text, broken](BSTR* result) {
        if (!broken) {
            *result = SysAllocString(text);
        }
        return S_OK;
    };
}

FakeNode::Attributes AttributeNamed(const OLECHAR* name, const OLECHAR* value, bool brokenFind,
                                    bool brokenText) {
    const ComPtr<IXMLDOMNode> attribute(
        new FakeNode(NothingSelected(), false, {}, TextOf(value, brokenText)));
    const Wide wanted(name);
    return [attribute, wanted, brokenFind](IXMLDOMNamedNodeMap** result) {
        *result =
            ComPtr<IXMLDOMNamedNodeMap>(new FakeAttributes([attribute, wanted, brokenFind](
                                                               BSTR name, IXMLDOMNode** found) {
                if (Wide(name) != wanted) {
                    return S_FALSE;
                }
                if (!brokenFind) {
                    *found = ComPtr<IXMLDOMNode>(attribute).Detach();
                }
                return S_OK;
            })).Detach();
        return S_OK;
    };
}

ComPtr<IXMLDOMNode> Section(const OLECHAR* name, NullAt at) {
    const ComPtr<IXMLDOMNode> param(new FakeNode(
        NothingSelected(), false, AttributeNamed(OLESTR("key"), OLESTR("k"), false, false),
        TextOf(OLESTR("v"), at == NullAt::ValueText)));
    FakeNode::Select params = Selecting({param}, std::nullopt);
    if (at == NullAt::SelectParams) {
        params = [](BSTR, IXMLDOMNodeList**) { return S_OK; };
    }
    FakeNode::Attributes attributes =
        AttributeNamed(OLESTR("name"), name, at == NullAt::NamedItem, at == NullAt::NameText);
    if (at == NullAt::Attributes) {
        attributes = [](IXMLDOMNamedNodeMap**) { return S_OK; };
    }
    return ComPtr<IXMLDOMNode>(new FakeNode(params, false, attributes));
}

// plugin:config with the sections "one" and "two", each with the param k = v.
ComPtr<IUnknown> Document(NullAt at) {
    if (at == NullAt::NodeInterface) {
        const ComPtr<IDispatch> nodeless(new NodelessUnknown);
        return ComPtr<IUnknown>(nodeless.Get());
    }
    const std::optional<LONG> nullItem =
        at == NullAt::SectionItem ? std::optional<LONG>(1) : std::nullopt;
    const ComPtr<IXMLDOMNode> config(new FakeNode(
        Selecting({Section(OLESTR("one"), NullAt::Nowhere), Section(OLESTR("two"), at)}, nullItem),
        false));
    const ComPtr<IXMLDOMNode> root(new FakeNode(Selecting({config}, std::nullopt), false));
    return ComPtr<IUnknown>(root.Get());
}

constexpr const char* kFirst = "[0] \"one\" (1)\n  [0] \"k\" = \"v\"\n";
constexpr const char* kBoth = "[0] \"one\" (1)\n  [0] \"k\" = \"v\"\n"
                              "[1] \"two\" (1)\n  [0] \"k\" = \"v\"\n";

struct NullCase {
    const char* name;
    NullAt at;
    HRESULT result;
    const char* listing;
};

void PrintTo(const NullCase& c, std::ostream* out) {
    *out << c.name;
}

class NullResult : public ::testing::TestWithParam<NullCase> {};

TEST_P(NullResult, EndsTheLoadWithEPointer) {
    const NullCase& c = GetParam();
    const ComPtr<ITrnKnobset> knobset = NewKnobset();
    EXPECT_EQ(Initialize(knobset.Get(), Document(c.at).Get()), c.result);
    EXPECT_EQ(Listing(knobset.Get()), c.listing);
}

INSTANTIATE_TEST_SUITE_P(
    Loader, NullResult,
    ::testing::Values(NullCase{"none: the fake loads whole", NullAt::Nowhere, S_OK, kBoth},
                      NullCase{"QueryInterface for the node", NullAt::NodeInterface, E_POINTER, ""},
                      NullCase{"selectNodes", NullAt::SelectParams, E_POINTER, kFirst},
                      NullCase{"get_item", NullAt::SectionItem, E_POINTER, kFirst},
                      NullCase{"get_attributes", NullAt::Attributes, E_POINTER, kFirst},
                      NullCase{"getNamedItem", NullAt::NamedItem, E_POINTER, kFirst},
                      NullCase{"get_text of an attribute", NullAt::NameText, E_POINTER, kFirst},
                      NullCase{"get_text of an element", NullAt::ValueText, E_POINTER, kFirst}));

} // namespace
} // namespace knobset::model_test
