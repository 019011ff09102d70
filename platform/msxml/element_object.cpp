#include "element_object.h"

#include "utf.h"

namespace knobset::msxml {

pugi::xml_attribute attribute_named(pugi::xml_node element, BSTR name) {
    const std::u16string_view wanted(name, SysStringLen(name));
    for (auto attribute = element.first_attribute(); attribute;
         attribute = attribute.next_attribute()) {
        if (equals_utf16(attribute.name(), wanted)) {
            return attribute;
        }
    }
    return {};
}

namespace {

pugi::xml_attribute find_attribute(const NodeHandle& handle, BSTR name) {
    return attribute_named(handle.node, name);
}

} // namespace

HRESULT ElementObject::get_tagName(BSTR* name) {
    return get_nodeName(name);
}

HRESULT ElementObject::getAttribute(BSTR name, VARIANT* value) {
    if (!name) {
        return report(E_INVALIDARG, uuidof<IXMLDOMElement>(), u"The parameter is incorrect.");
    }
    return call(value, [&] {
        VariantInit(value);
        const auto attribute = find_attribute(handle(), name);
        if (!attribute) {
            value->vt = VT_NULL;
            return S_FALSE;
        }
        const HRESULT result = to_bstr(std::string_view(attribute.value()), &value->bstrVal);
        if (SUCCEEDED(result)) {
            value->vt = VT_BSTR;
        }
        return result;
    });
}

HRESULT ElementObject::getAttributeNode(BSTR name, IXMLDOMAttribute** attribute) {
    if (!name) {
        return report(E_INVALIDARG, uuidof<IXMLDOMElement>(), u"The parameter is incorrect.");
    }
    return call(attribute, [&] {
        *attribute = nullptr;
        auto self = handle();
        self.attribute = find_attribute(self, name);
        if (!self.attribute) {
            return S_FALSE;
        }
        auto object = make_object<AttributeObject>(document(), std::move(self));
        if (!object) {
            return E_OUTOFMEMORY;
        }
        *attribute = object.Detach();
        return S_OK;
    });
}

} // namespace knobset::msxml
