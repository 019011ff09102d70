// IXMLDOMNode for every kind of node object; Interface is the node's own interface
// (IXMLDOMNode, IXMLDOMElement, IXMLDOMAttribute or IXMLDOMDocument2). The DOM is
// read-only: the methods that change a tree answer E_NOTIMPL.
#pragma once

#include "com_object.h"
#include "error_info.h"
#include "node_operations.h"
#include "tree_reference.h"

#include "platform/out_of_memory.h"

#include <utility>

namespace knobset::msxml {

// Runs a method body; running out of memory becomes E_OUTOFMEMORY.
template <class Body>
HRESULT guarded(REFIID iid, Body&& body) noexcept {
    return platform::IfOutOfMemory(std::forward<Body>(body),
                                   [&] { return report(E_OUTOFMEMORY, iid, u"Out of memory."); });
}

inline HRESULT not_supported(REFIID iid) {
    return report(E_NOTIMPL, iid, u"This operation is not supported by this DOM.");
}

template <class Interface>
class NodeObject : public ComObject<Interface> {
public:
    HRESULT STDMETHODCALLTYPE get_nodeName(BSTR* name) override {
        return call(name, [&] { return node_operations::get_nodeName(handle(), name); });
    }
    HRESULT STDMETHODCALLTYPE get_nodeValue(VARIANT* value) override {
        return call(value, [&] { return node_operations::get_nodeValue(handle(), value); });
    }
    HRESULT STDMETHODCALLTYPE put_nodeValue(VARIANT) override { return unsupported(); }
    HRESULT STDMETHODCALLTYPE get_nodeType(DOMNodeType* type) override {
        return call(type, [&] {
            *type = node_operations::get_nodeType(handle());
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_parentNode(IXMLDOMNode** parent) override {
        return call(parent,
                    [&] { return node_operations::get_parentNode(document(), handle(), parent); });
    }
    HRESULT STDMETHODCALLTYPE get_childNodes(IXMLDOMNodeList** children) override {
        return call(children, [&] {
            return node_operations::get_childNodes(document(), handle(), children);
        });
    }
    HRESULT STDMETHODCALLTYPE get_firstChild(IXMLDOMNode** child) override {
        return call(child,
                    [&] { return node_operations::get_firstChild(document(), handle(), child); });
    }
    HRESULT STDMETHODCALLTYPE get_lastChild(IXMLDOMNode** child) override {
        return call(child,
                    [&] { return node_operations::get_lastChild(document(), handle(), child); });
    }
    HRESULT STDMETHODCALLTYPE get_previousSibling(IXMLDOMNode** sibling) override {
        return call(sibling, [&] {
            return node_operations::get_previousSibling(document(), handle(), sibling);
        });
    }
    HRESULT STDMETHODCALLTYPE get_nextSibling(IXMLDOMNode** sibling) override {
        return call(sibling, [&] {
            return node_operations::get_nextSibling(document(), handle(), sibling);
        });
    }
    HRESULT STDMETHODCALLTYPE get_attributes(IXMLDOMNamedNodeMap** attributes) override {
        return call(attributes, [&] {
            return node_operations::get_attributes(document(), handle(), attributes);
        });
    }
    HRESULT STDMETHODCALLTYPE insertBefore(IXMLDOMNode*, VARIANT, IXMLDOMNode**) override {
        return unsupported();
    }
    HRESULT STDMETHODCALLTYPE replaceChild(IXMLDOMNode*, IXMLDOMNode*, IXMLDOMNode**) override {
        return unsupported();
    }
    HRESULT STDMETHODCALLTYPE removeChild(IXMLDOMNode*, IXMLDOMNode**) override {
        return unsupported();
    }
    HRESULT STDMETHODCALLTYPE appendChild(IXMLDOMNode*, IXMLDOMNode**) override {
        return unsupported();
    }
    HRESULT STDMETHODCALLTYPE hasChildNodes(VARIANT_BOOL* has_children) override {
        return call(has_children,
                    [&] { return node_operations::hasChildNodes(handle(), has_children); });
    }
    HRESULT STDMETHODCALLTYPE get_ownerDocument(IXMLDOMDocument** owner) override {
        return call(owner, [&] { return owner_document(owner); });
    }
    HRESULT STDMETHODCALLTYPE cloneNode(VARIANT_BOOL, IXMLDOMNode**) override {
        return unsupported();
    }
    HRESULT STDMETHODCALLTYPE get_nodeTypeString(BSTR* type) override {
        return call(type, [&] { return node_operations::get_nodeTypeString(handle(), type); });
    }
    HRESULT STDMETHODCALLTYPE get_text(BSTR* text) override {
        return call(text, [&] { return node_operations::get_text(document(), handle(), text); });
    }
    HRESULT STDMETHODCALLTYPE put_text(BSTR) override { return unsupported(); }
    HRESULT STDMETHODCALLTYPE get_specified(VARIANT_BOOL* specified) override {
        return call(specified, [&] {
            *specified = VARIANT_TRUE;
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_definition(IXMLDOMNode** definition) override {
        return call(definition, [&] {
            *definition = nullptr;
            return S_FALSE;
        });
    }
    HRESULT STDMETHODCALLTYPE get_nodeTypedValue(VARIANT* value) override {
        return get_nodeValue(value);
    }
    HRESULT STDMETHODCALLTYPE put_nodeTypedValue(VARIANT) override { return unsupported(); }
    HRESULT STDMETHODCALLTYPE get_dataType(VARIANT* type) override {
        return call(type, [&] {
            VariantInit(type);
            type->vt = VT_NULL;
            return S_FALSE;
        });
    }
    HRESULT STDMETHODCALLTYPE put_dataType(BSTR) override { return unsupported(); }
    HRESULT STDMETHODCALLTYPE get_xml(BSTR* xml) override {
        return call(xml, [&] { return node_operations::get_xml(handle(), xml); });
    }
    HRESULT STDMETHODCALLTYPE transformNode(IXMLDOMNode*, BSTR*) override { return unsupported(); }
    HRESULT STDMETHODCALLTYPE selectNodes(BSTR pattern, IXMLDOMNodeList** result) override {
        return call(result, [&] {
            return node_operations::selectNodes(document(), handle(), pattern, result);
        });
    }
    HRESULT STDMETHODCALLTYPE selectSingleNode(BSTR pattern, IXMLDOMNode** result) override {
        return call(result, [&] {
            return node_operations::selectSingleNode(document(), handle(), pattern, result);
        });
    }
    HRESULT STDMETHODCALLTYPE get_parsed(VARIANT_BOOL* parsed) override {
        return call(parsed, [&] {
            *parsed = VARIANT_TRUE;
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_namespaceURI(BSTR* uri) override {
        return call(uri, [&] { return node_operations::get_namespaceURI(handle(), uri); });
    }
    HRESULT STDMETHODCALLTYPE get_prefix(BSTR* prefix) override {
        return call(prefix, [&] { return node_operations::get_prefix(handle(), prefix); });
    }
    HRESULT STDMETHODCALLTYPE get_baseName(BSTR* name) override {
        return call(name, [&] { return node_operations::get_baseName(handle(), name); });
    }
    HRESULT STDMETHODCALLTYPE transformNodeToObject(IXMLDOMNode*, VARIANT) override {
        return unsupported();
    }

protected:
    virtual const NodeHandle& handle() const = 0;
    virtual DocumentContext& document() const = 0;
    virtual HRESULT owner_document(IXMLDOMDocument** owner) = 0;

    // Checks the out-pointer, then runs the body.
    template <class Out, class Body>
    HRESULT call(Out* out, Body&& body) {
        if (!out) {
            return report(E_INVALIDARG, uuidof<Interface>(), u"The parameter is incorrect.");
        }
        return guarded(uuidof<Interface>(), body);
    }
    HRESULT unsupported() { return not_supported(uuidof<Interface>()); }
};

// A node of a tree other than its root: it keeps its tree (and so its document) alive.
template <class Interface>
class TreeNodeObject : public NodeObject<Interface> {
public:
    TreeNodeObject(DocumentContext& document, NodeHandle handle)
        : hold_(*handle.tree), document_(document), handle_(handle) {}

protected:
    const NodeHandle& handle() const override { return handle_; }
    DocumentContext& document() const override { return document_; }
    HRESULT owner_document(IXMLDOMDocument** owner) override {
        *owner = platform::ComPtr<IXMLDOMDocument2>(hold_.Get()->owner).Detach();
        return S_OK;
    }

private:
    TreeReference hold_;
    DocumentContext& document_;
    NodeHandle handle_;
};

} // namespace knobset::msxml
