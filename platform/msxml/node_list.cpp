#include "node_list.h"

#include "element_object.h"
#include "utf.h"

namespace knobset::msxml {
namespace {

HRESULT invalid_argument(REFIID iid) {
    return report(E_INVALIDARG, iid, u"The parameter is incorrect.");
}

} // namespace

NodeList::NodeList(DocumentContext& document, Tree& tree, std::vector<pugi::xml_node> nodes)
    : tree_(tree), document_(document), nodes_(std::move(nodes)) {}

HRESULT NodeList::get_item(LONG index, IXMLDOMNode** item) {
    if (!item) {
        return invalid_argument(uuidof<IXMLDOMNodeList>());
    }
    *item = nullptr;
    if (index < 0 || static_cast<std::size_t>(index) >= nodes_.size()) {
        return S_FALSE;
    }
    return guarded(uuidof<IXMLDOMNodeList>(), [&] {
        return wrap_node(document_, *tree_.Get(), nodes_[static_cast<std::size_t>(index)], item);
    });
}

HRESULT NodeList::get_length(LONG* length) {
    if (!length) {
        return invalid_argument(uuidof<IXMLDOMNodeList>());
    }
    *length = static_cast<LONG>(nodes_.size());
    return S_OK;
}

HRESULT NodeList::nextNode(IXMLDOMNode** next) {
    if (!next) {
        return invalid_argument(uuidof<IXMLDOMNodeList>());
    }
    *next = nullptr;
    if (cursor_ >= nodes_.size()) {
        return S_FALSE;
    }
    const HRESULT result = get_item(static_cast<LONG>(cursor_), next);
    if (SUCCEEDED(result)) {
        ++cursor_;
    }
    return result;
}

HRESULT NodeList::reset() {
    cursor_ = 0;
    return S_OK;
}

AttributeMap::AttributeMap(DocumentContext& document, NodeHandle element)
    : hold_(*element.tree), document_(document), element_(element) {}

// Listed on first use by position: a lookup by name needs no list.
const std::vector<pugi::xml_attribute>& AttributeMap::attributes() {
    if (!listed_) {
        for (auto attribute : element_.node.attributes()) {
            attributes_.push_back(attribute);
        }
        listed_ = true;
    }
    return attributes_;
}

HRESULT AttributeMap::hand_out(pugi::xml_attribute attribute, IXMLDOMNode** item) {
    auto object = make_object<AttributeObject>(document_,
                                               NodeHandle{element_.tree, element_.node, attribute});
    if (!object) {
        return report(E_OUTOFMEMORY, uuidof<IXMLDOMNamedNodeMap>(), u"Out of memory.");
    }
    *item = object.Detach();
    return S_OK;
}

HRESULT AttributeMap::getNamedItem(BSTR name, IXMLDOMNode** item) {
    if (!name || !item) {
        return invalid_argument(uuidof<IXMLDOMNamedNodeMap>());
    }
    *item = nullptr;
    return guarded(uuidof<IXMLDOMNamedNodeMap>(), [&] {
        const auto attribute = attribute_named(element_.node, name);
        return attribute ? hand_out(attribute, item) : S_FALSE;
    });
}

HRESULT AttributeMap::get_item(LONG index, IXMLDOMNode** item) {
    if (!item) {
        return invalid_argument(uuidof<IXMLDOMNamedNodeMap>());
    }
    *item = nullptr;
    return guarded(uuidof<IXMLDOMNamedNodeMap>(), [&] {
        const auto& attributes = this->attributes();
        if (index < 0 || static_cast<std::size_t>(index) >= attributes.size()) {
            return S_FALSE;
        }
        return hand_out(attributes[static_cast<std::size_t>(index)], item);
    });
}

HRESULT AttributeMap::get_length(LONG* length) {
    if (!length) {
        return invalid_argument(uuidof<IXMLDOMNamedNodeMap>());
    }
    return guarded(uuidof<IXMLDOMNamedNodeMap>(), [&] {
        *length = static_cast<LONG>(attributes().size());
        return S_OK;
    });
}

HRESULT AttributeMap::nextNode(IXMLDOMNode** next) {
    if (!next) {
        return invalid_argument(uuidof<IXMLDOMNamedNodeMap>());
    }
    *next = nullptr;
    return guarded(uuidof<IXMLDOMNamedNodeMap>(), [&] {
        const auto& attributes = this->attributes();
        if (cursor_ >= attributes.size()) {
            return S_FALSE;
        }
        return hand_out(attributes[cursor_++], next);
    });
}

HRESULT AttributeMap::reset() {
    cursor_ = 0;
    return S_OK;
}

} // namespace knobset::msxml
