// IXMLDOMNode's behaviour, shared by every kind of node object. Each function is the
// body of the method of the same name; out-pointers are checked by the caller.
#pragma once

#include "document_context.h"
#include "tree.h"

namespace knobset::msxml::node_operations {

HRESULT get_nodeName(const NodeHandle& handle, BSTR* name);
HRESULT get_nodeValue(const NodeHandle& handle, VARIANT* value);
DOMNodeType get_nodeType(const NodeHandle& handle);
HRESULT get_parentNode(DocumentContext& document, const NodeHandle& handle, IXMLDOMNode** parent);
HRESULT get_childNodes(DocumentContext& document, const NodeHandle& handle,
                       IXMLDOMNodeList** children);
HRESULT get_firstChild(DocumentContext& document, const NodeHandle& handle, IXMLDOMNode** child);
HRESULT get_lastChild(DocumentContext& document, const NodeHandle& handle, IXMLDOMNode** child);
HRESULT get_previousSibling(DocumentContext& document, const NodeHandle& handle,
                            IXMLDOMNode** sibling);
HRESULT get_nextSibling(DocumentContext& document, const NodeHandle& handle, IXMLDOMNode** sibling);
HRESULT get_attributes(DocumentContext& document, const NodeHandle& handle,
                       IXMLDOMNamedNodeMap** attributes);
HRESULT hasChildNodes(const NodeHandle& handle, VARIANT_BOOL* has_children);
HRESULT get_nodeTypeString(const NodeHandle& handle, BSTR* type);
HRESULT get_text(DocumentContext& document, const NodeHandle& handle, BSTR* text);
HRESULT get_xml(const NodeHandle& handle, BSTR* xml);
HRESULT selectNodes(DocumentContext& document, const NodeHandle& handle, BSTR pattern,
                    IXMLDOMNodeList** result);
HRESULT selectSingleNode(DocumentContext& document, const NodeHandle& handle, BSTR pattern,
                         IXMLDOMNode** result);
HRESULT get_namespaceURI(const NodeHandle& handle, BSTR* uri);
HRESULT get_prefix(const NodeHandle& handle, BSTR* prefix);
HRESULT get_baseName(const NodeHandle& handle, BSTR* name);

} // namespace knobset::msxml::node_operations

namespace knobset::msxml {

// The COM object for a node of tree other than an attribute: the document itself for
// the tree's root, a new object otherwise. Null (S_FALSE) for a null node.
HRESULT wrap_node(DocumentContext& document, Tree& tree, pugi::xml_node node, IXMLDOMNode** out);

} // namespace knobset::msxml
