#include "node_operations.h"

#include "element_object.h"
#include "node_list.h"
#include "text_content.h"
#include "tree_walk.h"
#include "utf.h"

#include <sstream>
#include <utility>

namespace knobset::msxml {

namespace {

template <class Object>
HRESULT hand_out_node(DocumentContext& document, Tree& tree, pugi::xml_node node,
                      IXMLDOMNode** out) {
    auto object = make_object<Object>(document, NodeHandle{&tree, node, {}});
    if (!object) {
        return E_OUTOFMEMORY;
    }
    *out = object.Detach();
    return S_OK;
}

} // namespace

HRESULT wrap_node(DocumentContext& document, Tree& tree, pugi::xml_node node, IXMLDOMNode** out) {
    *out = nullptr;
    switch (node.type()) { // node_null for a null node
    case pugi::node_null:
        return S_FALSE;
    case pugi::node_document:
        return document.document_interface()->QueryInterface(uuidof<IXMLDOMNode>(),
                                                             reinterpret_cast<void**>(out));
    case pugi::node_element:
        return hand_out_node<ElementObject>(document, tree, node, out);
    default:
        return hand_out_node<PlainNodeObject>(document, tree, node, out);
    }
}

namespace node_operations {
namespace {

HRESULT string_result(std::string_view text, BSTR* out) {
    return to_bstr(text, out);
}

// Names and prefixes that may be absent answer a null BSTR and S_FALSE.
HRESULT optional_string_result(std::string_view text, BSTR* out) {
    *out = nullptr;
    return text.empty() ? S_FALSE : to_bstr(text, out);
}

std::string declaration_text(pugi::xml_node declaration) {
    std::string text;
    for (auto attribute : declaration.attributes()) {
        if (!text.empty()) {
            text += ' ';
        }
        text += attribute.name();
        text += "=\"";
        text += attribute.value();
        text += '"';
    }
    return text;
}

std::string_view qualified_name(const NodeHandle& handle) {
    if (handle.attribute) {
        return handle.attribute.name();
    }
    return handle.node.type() == pugi::node_element ? handle.node.name() : std::string_view();
}

std::string_view prefix_part(std::string_view name) {
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
}

HRESULT hand_out_node(DocumentContext& document, const NodeHandle& handle, pugi::xml_node node,
                      IXMLDOMNode** out) {
    return wrap_node(document, *handle.tree, node, out);
}

HRESULT hand_out_list(DocumentContext& document, const NodeHandle& handle,
                      std::vector<pugi::xml_node> nodes, IXMLDOMNodeList** out) {
    auto list = make_object<NodeList>(document, *handle.tree, std::move(nodes));
    if (!list) {
        return E_OUTOFMEMORY;
    }
    *out = list.Detach();
    return S_OK;
}

HRESULT no_node(IXMLDOMNode** out) {
    *out = nullptr;
    return S_FALSE;
}

bool select(DocumentContext& document, const NodeHandle& handle, BSTR pattern,
            std::vector<pugi::xml_node>& found, HRESULT& failure) {
    if (!pattern) {
        failure = report(E_INVALIDARG, uuidof<IXMLDOMNode>(), u"The parameter is incorrect.");
        return false;
    }
    if (handle.attribute) {
        return true; // an attribute has no element children
    }
    std::u16string error;
    if (!select_nodes(handle.node, std::u16string_view(pattern, SysStringLen(pattern)),
                      document.selection(), found, error)) {
        failure = report(E_FAIL, uuidof<IXMLDOMNode>(), error);
        return false;
    }
    return true;
}

} // namespace

HRESULT get_nodeName(const NodeHandle& handle, BSTR* name) {
    if (handle.attribute) {
        return string_result(handle.attribute.name(), name);
    }
    switch (handle.node.type()) {
    case pugi::node_document:
        return string_result("#document", name);
    case pugi::node_pcdata:
        return string_result("#text", name);
    case pugi::node_cdata:
        return string_result("#cdata-section", name);
    case pugi::node_comment:
        return string_result("#comment", name);
    case pugi::node_declaration:
        return string_result("xml", name);
    default:
        return string_result(handle.node.name(), name);
    }
}

HRESULT get_nodeValue(const NodeHandle& handle, VARIANT* value) {
    VariantInit(value);
    std::string text;
    if (handle.attribute) {
        text = handle.attribute.value();
    } else {
        switch (handle.node.type()) {
        case pugi::node_pcdata:
        case pugi::node_cdata:
        case pugi::node_comment:
        case pugi::node_pi:
            text = handle.node.value();
            break;
        case pugi::node_declaration:
            text = declaration_text(handle.node);
            break;
        default:
            value->vt = VT_NULL;
            return S_FALSE;
        }
    }
    const HRESULT result = to_bstr(text, &value->bstrVal);
    if (SUCCEEDED(result)) {
        value->vt = VT_BSTR;
    }
    return result;
}

DOMNodeType get_nodeType(const NodeHandle& handle) {
    if (handle.attribute) {
        return NODE_ATTRIBUTE;
    }
    switch (handle.node.type()) {
    case pugi::node_document:
        return NODE_DOCUMENT;
    case pugi::node_element:
        return NODE_ELEMENT;
    case pugi::node_pcdata:
        return NODE_TEXT;
    case pugi::node_cdata:
        return NODE_CDATA_SECTION;
    case pugi::node_comment:
        return NODE_COMMENT;
    case pugi::node_pi:
    case pugi::node_declaration:
        return NODE_PROCESSING_INSTRUCTION;
    case pugi::node_doctype:
        return NODE_DOCUMENT_TYPE;
    default:
        return NODE_INVALID;
    }
}

HRESULT get_parentNode(DocumentContext& document, const NodeHandle& handle, IXMLDOMNode** parent) {
    if (handle.attribute) {
        return no_node(parent);
    }
    return hand_out_node(document, handle, handle.node.parent(), parent);
}

HRESULT get_childNodes(DocumentContext& document, const NodeHandle& handle,
                       IXMLDOMNodeList** children) {
    std::vector<pugi::xml_node> nodes;
    if (!handle.attribute) {
        const auto& tree = *handle.tree;
        for (auto child = visible_first_child(tree, handle.node); child;
             child = visible_next_sibling(tree, child)) {
            nodes.push_back(child);
        }
    }
    return hand_out_list(document, handle, std::move(nodes), children);
}

HRESULT get_firstChild(DocumentContext& document, const NodeHandle& handle, IXMLDOMNode** child) {
    if (handle.attribute) {
        return no_node(child);
    }
    return hand_out_node(document, handle, visible_first_child(*handle.tree, handle.node), child);
}

HRESULT get_lastChild(DocumentContext& document, const NodeHandle& handle, IXMLDOMNode** child) {
    if (handle.attribute) {
        return no_node(child);
    }
    return hand_out_node(document, handle, visible_last_child(*handle.tree, handle.node), child);
}

HRESULT get_previousSibling(DocumentContext& document, const NodeHandle& handle,
                            IXMLDOMNode** sibling) {
    if (handle.attribute || handle.node.type() == pugi::node_document) {
        return no_node(sibling);
    }
    return hand_out_node(document, handle, visible_previous_sibling(*handle.tree, handle.node),
                         sibling);
}

HRESULT get_nextSibling(DocumentContext& document, const NodeHandle& handle,
                        IXMLDOMNode** sibling) {
    if (handle.attribute || handle.node.type() == pugi::node_document) {
        return no_node(sibling);
    }
    return hand_out_node(document, handle, visible_next_sibling(*handle.tree, handle.node),
                         sibling);
}

HRESULT get_attributes(DocumentContext& document, const NodeHandle& handle,
                       IXMLDOMNamedNodeMap** attributes) {
    *attributes = nullptr;
    if (handle.attribute || handle.node.type() != pugi::node_element) {
        return S_FALSE;
    }
    auto map = make_object<AttributeMap>(document, handle);
    if (!map) {
        return E_OUTOFMEMORY;
    }
    *attributes = map.Detach();
    return S_OK;
}

HRESULT hasChildNodes(const NodeHandle& handle, VARIANT_BOOL* has_children) {
    const bool any = !handle.attribute && visible_first_child(*handle.tree, handle.node);
    *has_children = any ? VARIANT_TRUE : VARIANT_FALSE;
    return any ? S_OK : S_FALSE;
}

HRESULT get_nodeTypeString(const NodeHandle& handle, BSTR* type) {
    switch (get_nodeType(handle)) {
    case NODE_ELEMENT:
        return string_result("element", type);
    case NODE_ATTRIBUTE:
        return string_result("attribute", type);
    case NODE_TEXT:
        return string_result("text", type);
    case NODE_CDATA_SECTION:
        return string_result("cdatasection", type);
    case NODE_COMMENT:
        return string_result("comment", type);
    case NODE_PROCESSING_INSTRUCTION:
        return string_result("processinginstruction", type);
    case NODE_DOCUMENT:
        return string_result("document", type);
    case NODE_DOCUMENT_TYPE:
        return string_result("documenttype", type);
    default:
        return string_result("", type);
    }
}

HRESULT get_text(DocumentContext& document, const NodeHandle& handle, BSTR* text) {
    if (handle.attribute) {
        return to_bstr(handle.attribute.value(), text);
    }
    std::string storage;
    return string_result(
        text_content(*handle.tree, handle.node, document.preserve_white_space(), storage), text);
}

HRESULT get_xml(const NodeHandle& handle, BSTR* xml) {
    if (handle.attribute) {
        std::string text = handle.attribute.name();
        text += "=\"";
        for (const char c : std::string_view(handle.attribute.value())) {
            switch (c) {
            case '&':
                text += "&amp;";
                break;
            case '<':
                text += "&lt;";
                break;
            case '"':
                text += "&quot;";
                break;
            default:
                text += c;
            }
        }
        text += '"';
        return string_result(text, xml);
    }
    std::ostringstream stream;
    handle.node.print(stream, "", pugi::format_raw);
    return string_result(stream.str(), xml);
}

HRESULT selectNodes(DocumentContext& document, const NodeHandle& handle, BSTR pattern,
                    IXMLDOMNodeList** result) {
    *result = nullptr;
    std::vector<pugi::xml_node> found;
    HRESULT failure = S_OK;
    if (!select(document, handle, pattern, found, failure)) {
        return failure;
    }
    return hand_out_list(document, handle, std::move(found), result);
}

HRESULT selectSingleNode(DocumentContext& document, const NodeHandle& handle, BSTR pattern,
                         IXMLDOMNode** result) {
    *result = nullptr;
    std::vector<pugi::xml_node> found;
    HRESULT failure = S_OK;
    if (!select(document, handle, pattern, found, failure)) {
        return failure;
    }
    return found.empty() ? S_FALSE : hand_out_node(document, handle, found.front(), result);
}

HRESULT get_namespaceURI(const NodeHandle& handle, BSTR* uri) {
    const auto name = qualified_name(handle);
    const auto prefix = prefix_part(name);
    if (name.empty() || (handle.attribute && prefix.empty())) {
        return optional_string_result({}, uri);
    }
    return optional_string_result(namespace_uri(handle.node, prefix), uri);
}

HRESULT get_prefix(const NodeHandle& handle, BSTR* prefix) {
    return optional_string_result(prefix_part(qualified_name(handle)), prefix);
}

HRESULT get_baseName(const NodeHandle& handle, BSTR* name) {
    const auto qualified = qualified_name(handle);
    const auto colon = qualified.find(':');
    return optional_string_result(
        colon == std::string_view::npos ? qualified : qualified.substr(colon + 1), name);
}

} // namespace node_operations
} // namespace knobset::msxml
