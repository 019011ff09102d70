#include "dom.h"

#include "failure.h"

namespace knobset::tool {
void check_dom(HRESULT result, const char* what) {
    if (FAILED(result)) {
        throw Failure(exit_trouble,
                      std::string("the XML DOM failed to ") + what + ": " + describe(result));
    }
}

Ref<IXMLDOMNode> root_element(IXMLDOMDocument2* document) {
    Ref<IXMLDOMElement> root;
    check_dom(document->get_documentElement(root.put()), "give its root element");
    Ref<IXMLDOMNode> node;
    if (root) {
        check_dom(root->QueryInterface(uuidof<IXMLDOMNode>(), node.put_void()),
                  "give the root element's node");
    }
    return node;
}

Ref<IXMLDOMNode> configuration_node(IXMLDOMDocument2* document) {
    Ref<IXMLDOMNode> node;
    check_dom(document->QueryInterface(uuidof<IXMLDOMNode>(), node.put_void()), "give its node");
    if (!select(node.get(), from_utf8("plugin:config")).empty()) {
        return node;
    }
    return root_element(document);
}

std::vector<Ref<IXMLDOMNode>> select(IXMLDOMNode* node, WideView pattern) {
    const Bstr query(pattern);
    Ref<IXMLDOMNodeList> list;
    check_dom(node->selectNodes(query.get(), list.put()), "select nodes");
    if (!list) {
        return {};
    }
    LONG length = 0;
    check_dom(list->get_length(&length), "count nodes");
    std::vector<Ref<IXMLDOMNode>> nodes;
    for (LONG i = 0; i < length; ++i) {
        Ref<IXMLDOMNode> item;
        check_dom(list->get_item(i, item.put()), "give a node");
        if (item) {
            nodes.push_back(std::move(item));
        }
    }
    return nodes;
}

std::optional<Wide> attribute(IXMLDOMNode* node, WideView name) {
    Ref<IXMLDOMNamedNodeMap> attributes;
    check_dom(node->get_attributes(attributes.put()), "give attributes");
    if (!attributes) {
        return std::nullopt;
    }
    const Bstr attribute_name(name);
    Ref<IXMLDOMNode> found;
    check_dom(attributes->getNamedItem(attribute_name.get(), found.put()), "look up an attribute");
    if (!found) {
        return std::nullopt;
    }
    Bstr text;
    check_dom(found->get_text(text.put()), "give an attribute's text");
    return Wide(text.view());
}

std::vector<Wide> attribute_names(IXMLDOMNode* node) {
    Ref<IXMLDOMNamedNodeMap> attributes;
    check_dom(node->get_attributes(attributes.put()), "give attributes");
    std::vector<Wide> names;
    LONG length = 0;
    if (attributes) {
        check_dom(attributes->get_length(&length), "count attributes");
    }
    for (LONG i = 0; i < length; ++i) {
        Ref<IXMLDOMNode> item;
        check_dom(attributes->get_item(i, item.put()), "give an attribute");
        if (item) {
            names.push_back(node_name(item.get()));
        }
    }
    return names;
}

Wide node_name(IXMLDOMNode* node) {
    Bstr name;
    check_dom(node->get_nodeName(name.put()), "give a node's name");
    return Wide(name.view());
}

Wide namespace_of(IXMLDOMNode* node) {
    Bstr uri;
    check_dom(node->get_namespaceURI(uri.put()), "give a node's namespace");
    return Wide(uri.view());
}

Wide local_name(IXMLDOMNode* node) {
    Bstr name;
    check_dom(node->get_baseName(name.put()), "give a node's local name");
    return Wide(name.view());
}

} // namespace knobset::tool
