// IXMLDOMNodeList over a snapshot of nodes (the DOM is read-only, so a snapshot
// and a live list agree), and IXMLDOMNamedNodeMap over an element's attributes.
#pragma once

#include "node_object.h"

#include <vector>

namespace knobset::msxml {

class NodeList final : public ComObject<IXMLDOMNodeList> {
public:
    NodeList(DocumentContext& document, Tree& tree, std::vector<pugi::xml_node> nodes);

    HRESULT STDMETHODCALLTYPE get_item(LONG index, IXMLDOMNode** item) override;
    HRESULT STDMETHODCALLTYPE get_length(LONG* length) override;
    HRESULT STDMETHODCALLTYPE nextNode(IXMLDOMNode** next) override;
    HRESULT STDMETHODCALLTYPE reset() override;
    HRESULT STDMETHODCALLTYPE get__newEnum(IUnknown**) override {
        return not_supported(uuidof<IXMLDOMNodeList>());
    }

private:
    TreeReference tree_;
    DocumentContext& document_;
    std::vector<pugi::xml_node> nodes_;
    std::size_t cursor_ = 0;
};

class AttributeMap final : public ComObject<IXMLDOMNamedNodeMap> {
public:
    AttributeMap(DocumentContext& document, NodeHandle element);

    HRESULT STDMETHODCALLTYPE getNamedItem(BSTR name, IXMLDOMNode** item) override;
    HRESULT STDMETHODCALLTYPE setNamedItem(IXMLDOMNode*, IXMLDOMNode**) override {
        return not_supported(uuidof<IXMLDOMNamedNodeMap>());
    }
    HRESULT STDMETHODCALLTYPE removeNamedItem(BSTR, IXMLDOMNode**) override {
        return not_supported(uuidof<IXMLDOMNamedNodeMap>());
    }
    HRESULT STDMETHODCALLTYPE get_item(LONG index, IXMLDOMNode** item) override;
    HRESULT STDMETHODCALLTYPE get_length(LONG* length) override;
    HRESULT STDMETHODCALLTYPE getQualifiedItem(BSTR, BSTR, IXMLDOMNode**) override {
        return not_supported(uuidof<IXMLDOMNamedNodeMap>());
    }
    HRESULT STDMETHODCALLTYPE removeQualifiedItem(BSTR, BSTR, IXMLDOMNode**) override {
        return not_supported(uuidof<IXMLDOMNamedNodeMap>());
    }
    HRESULT STDMETHODCALLTYPE nextNode(IXMLDOMNode** next) override;
    HRESULT STDMETHODCALLTYPE reset() override;
    HRESULT STDMETHODCALLTYPE get__newEnum(IUnknown**) override {
        return not_supported(uuidof<IXMLDOMNamedNodeMap>());
    }

private:
    HRESULT hand_out(pugi::xml_attribute attribute, IXMLDOMNode** item);
    const std::vector<pugi::xml_attribute>& attributes();

    TreeReference hold_;
    DocumentContext& document_;
    NodeHandle element_;
    std::vector<pugi::xml_attribute> attributes_;
    bool listed_ = false;
    std::size_t cursor_ = 0;
};

} // namespace knobset::msxml
