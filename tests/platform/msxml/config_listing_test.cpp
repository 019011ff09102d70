// Each plugin configuration under tests/data/xml read as the configuration loader
// reads it (plugin:config, its plugin:section children with @name, their plugin:param
// children with @key and text) gives the listing beside it, on both targets.
#include "dom_client.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>

namespace knobset::msxml_test {
namespace {

std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The attribute's text, or null when the element has none of that name.
std::optional<std::string> attribute_text(IXMLDOMNode* element, const OLECHAR* name) {
    ComPtr<IXMLDOMNamedNodeMap> attributes;
    EXPECT_EQ(element->get_attributes(attributes.Put()), S_OK);
    const Text attribute_name(name);
    ComPtr<IXMLDOMNode> attribute;
    const HRESULT found = attributes->getNamedItem(attribute_name.Get(), attribute.Put());
    EXPECT_TRUE(found == S_OK || found == S_FALSE);
    if (found != S_OK) {
        return std::nullopt;
    }
    return text_of(attribute.Get());
}

// The elements of a selection, by position, as the loader walks them.
std::vector<ComPtr<IXMLDOMNode>> children(IXMLDOMNode* node, const OLECHAR* pattern) {
    const Text query(pattern);
    ComPtr<IXMLDOMNodeList> list;
    EXPECT_EQ(node->selectNodes(query.Get(), list.Put()), S_OK);
    std::vector<ComPtr<IXMLDOMNode>> nodes;
    LONG length = 0;
    for (LONG i = 0; list && list->get_length(&length) == S_OK && i < length; ++i) {
        ComPtr<IXMLDOMNode> item;
        EXPECT_EQ(list->get_item(i, item.Put()), S_OK);
        nodes.push_back(std::move(item));
    }
    return nodes;
}

std::string listing_of(IXMLDOMDocument2* document) {
    std::ostringstream listing;
    const auto configs = children(as_node(document).Get(), OLESTR("plugin:config"));
    if (configs.size() != 1) {
        return "configs: " + std::to_string(configs.size()) + "\n";
    }
    for (const auto& section : children(configs.front().Get(), OLESTR("plugin:section"))) {
        const auto name = attribute_text(section.Get(), OLESTR("name"));
        if (!name) {
            continue;
        }
        listing << "section [" << escaped(*name) << "]\n";
        for (const auto& param : children(section.Get(), OLESTR("plugin:param"))) {
            if (const auto key = attribute_text(param.Get(), OLESTR("key"))) {
                listing << "  param [" << escaped(*key) << "] = [" << escaped(text_of(param.Get()))
                        << "]\n";
            }
        }
    }
    return listing.str();
}

std::string read_listing(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class ConfigListingTest : public testing::TestWithParam<const char*> {};

TEST_P(ConfigListingTest, MatchesExpectedListing) {
    auto document = new_document(CLSID_DOMDocument60);
    ASSERT_EQ(
        set_property(document.Get(), "SelectionNamespaces", "xmlns:plugin='urn:knobset:plugin'"),
        S_OK);
    const std::string name = GetParam();
    ASSERT_TRUE(load_file(document.Get(), fixture_path(name + ".xml")));
    const auto expected = read_listing(fixture_path(name + ".listing"));
    ASSERT_FALSE(expected.empty()) << "no listing for " << name;
    EXPECT_EQ(listing_of(document.Get()), expected);
}

INSTANTIATE_TEST_SUITE_P(Corpus, ConfigListingTest,
                         testing::Values("basic", "whitespace", "nested", "cdata_comments",
                                         "entities", "non_ascii", "empty_values", "prefixes"));

} // namespace
} // namespace knobset::msxml_test
