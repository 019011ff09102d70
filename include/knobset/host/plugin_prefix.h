// The prefix plugin bound for selection in a loaded DOM document, and the node a host
// hands over: what Configuration::load does between the DOM and the server, for hosts
// (and tools) that load the document themselves.
#pragma once

#include "error.h"
#include "platform/msxml.h"

#include <optional>
#include <string>

namespace knobset {

struct LoadOptions {
    // The namespace the prefix plugin must name. Unset: whatever the document binds it to,
    // so that a file written for any host loads.
    std::optional<std::string> plugin_namespace;
};

// What a document's plugin prefix was bound to, and the node to hand to the server.
struct PluginBinding {
    std::string plugin_namespace;
    // The document when its root element is the plugin:config, else the root element (a
    // host's file that holds the configuration inside).
    Ref<IXMLDOMNode> node;
};

namespace detail {

inline bool is_config(IXMLDOMNode* node) {
    DOMNodeType type = NODE_INVALID;
    Bstr name;
    check(node->get_nodeType(&type), "IXMLDOMNode::get_nodeType");
    if (type != NODE_ELEMENT) {
        return false;
    }
    check(node->get_nodeName(name.put()), "IXMLDOMNode::get_nodeName");
    return name.view() == Utf16View(OLESTR("plugin:config"));
}

// The element that names plugin:config as the document writes it: the root element or
// one of its children; null when there is none.
inline Ref<IXMLDOMNode> config_element(IXMLDOMNode* root) {
    if (is_config(root)) {
        return Ref<IXMLDOMNode>::share(root);
    }
    Ref<IXMLDOMNode> child;
    check(root->get_firstChild(child.put()), "IXMLDOMNode::get_firstChild");
    while (child && !is_config(child.get())) {
        Ref<IXMLDOMNode> next;
        check(child->get_nextSibling(next.put()), "IXMLDOMNode::get_nextSibling");
        child = std::move(next);
    }
    return child;
}

inline std::string written_namespace(IXMLDOMNode* config) {
    if (!config) {
        return "urn:knobset:plugin";
    }
    Bstr uri;
    check(config->get_namespaceURI(uri.put()), "IXMLDOMNode::get_namespaceURI");
    return to_utf8(uri.view());
}

// The selection setting that binds plugin to uri, quoted with what uri lacks.
inline std::string binding(const std::string& uri) {
    const char quote = uri.find('\'') == std::string::npos ? '\'' : '"';
    if (uri.find(quote) != std::string::npos) {
        throw Error(E_INVALIDARG, "bind_plugin_prefix",
                    "the namespace URI holds both kinds of quote: " + uri);
    }
    return "xmlns:plugin=" + std::string(1, quote) + uri + quote;
}

inline void set_property(IXMLDOMDocument2* document, const OLECHAR* name, std::string_view value) {
    const Bstr property{Utf16View(name)};
    const Variant setting(Bstr(to_utf16(value)));
    check(document->setProperty(property.get(), setting.get()), "IXMLDOMDocument2::setProperty");
}

} // namespace detail

// Binds the prefix plugin for selection in a loaded document: to options' namespace when
// set, else to the namespace of the element written plugin:config (the root element or a
// child of it), else to urn:knobset:plugin.
inline PluginBinding bind_plugin_prefix(IXMLDOMDocument2* document,
                                        const LoadOptions& options = {}) {
    Ref<IXMLDOMElement> root_element;
    check(document->get_documentElement(root_element.put()),
          "IXMLDOMDocument::get_documentElement");
    if (!root_element) {
        throw Error(E_FAIL, "bind_plugin_prefix", "the document has no root element");
    }
    Ref<IXMLDOMNode> root;
    check(root_element->QueryInterface(IID_IXMLDOMNode, root.put_void()), "QueryInterface");
    const Ref<IXMLDOMNode> config = detail::config_element(root.get());
    PluginBinding bound{options.plugin_namespace ? *options.plugin_namespace
                                                 : detail::written_namespace(config.get()),
                        {}};
    detail::set_property(document, OLESTR("SelectionNamespaces"),
                         detail::binding(bound.plugin_namespace));
    if (config && config.get() == root.get()) {
        check(document->QueryInterface(IID_IXMLDOMNode, bound.node.put_void()), "QueryInterface");
    } else {
        bound.node = std::move(root);
    }
    return bound;
}

} // namespace knobset
