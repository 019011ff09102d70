#include "dom_client.h"

#include "platform/text.h"

#include <gtest/gtest.h>

namespace knobset::msxml_test {

std::string utf8(WideView text) {
    if (text.empty()) {
        return std::string();
    }
    const int length = static_cast<int>(text.size());
    std::string out(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, text.data(), length,
                                                                 nullptr, 0, nullptr, nullptr)),
                    '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out.data(), static_cast<int>(out.size()),
                        nullptr, nullptr);
    return out;
}

Wide wide(std::string_view text) {
    if (text.empty()) {
        return Wide();
    }
    const int length = static_cast<int>(text.size());
    Wide out(
        static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0)),
        OLECHAR());
    MultiByteToWideChar(CP_UTF8, 0, text.data(), length, out.data(), static_cast<int>(out.size()));
    return out;
}

std::string take(BSTR text) {
    const auto result = text ? utf8(WideView(text, SysStringLen(text))) : std::string();
    SysFreeString(text);
    return result;
}

bool load_xml(IXMLDOMDocument2* document, std::string_view xml) {
    const Text text(wide(xml));
    VARIANT_BOOL loaded = VARIANT_FALSE;
    const HRESULT result = document->loadXML(text.Get(), &loaded);
    return result == S_OK && loaded == VARIANT_TRUE;
}

bool load_file(IXMLDOMDocument2* document, std::string_view path) {
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_BSTR;
    source.bstrVal = SysAllocString(wide(path).c_str());
    VARIANT_BOOL loaded = VARIANT_FALSE;
    const HRESULT result = document->load(source, &loaded);
    VariantClear(&source);
    return result == S_OK && loaded == VARIANT_TRUE;
}

HRESULT set_property(IXMLDOMDocument2* document, std::string_view name, std::string_view value) {
    const Text property(wide(name));
    VARIANT setting;
    VariantInit(&setting);
    setting.vt = VT_BSTR;
    setting.bstrVal = SysAllocString(wide(value).c_str());
    const HRESULT result = document->setProperty(property.Get(), setting);
    VariantClear(&setting);
    return result;
}

Selection select(IXMLDOMNode* context, std::string_view pattern) {
    Selection selection;
    const Text query(wide(pattern));
    ComPtr<IXMLDOMNodeList> list;
    selection.result = context->selectNodes(query.Get(), list.Put());
    if (FAILED(selection.result)) {
        return selection;
    }
    LONG length = 0;
    EXPECT_EQ(list->get_length(&length), S_OK);
    for (LONG i = 0; i < length; ++i) {
        ComPtr<IXMLDOMNode> item;
        EXPECT_EQ(list->get_item(i, item.Put()), S_OK);
        BSTR name = nullptr;
        item->get_nodeName(&name);
        selection.names.push_back(take(name));
    }
    return selection;
}

ComPtr<IXMLDOMNode> single(IXMLDOMNode* context, std::string_view pattern) {
    const Text query(wide(pattern));
    ComPtr<IXMLDOMNode> node;
    EXPECT_EQ(context->selectSingleNode(query.Get(), node.Put()), S_OK) << pattern;
    return node;
}

std::string text_of(IXMLDOMNode* node) {
    BSTR text = nullptr;
    EXPECT_EQ(node->get_text(&text), S_OK);
    return take(text);
}

ComPtr<IXMLDOMNode> as_node(IUnknown* object) {
    ComPtr<IXMLDOMNode> node;
    EXPECT_EQ(object->QueryInterface(uuidof<IXMLDOMNode>(), reinterpret_cast<void**>(node.Put())),
              S_OK);
    return node;
}

std::string fixture_path(std::string_view name) {
    return std::string(KNOBSET_XML_FIXTURES) + "/" + std::string(name);
}

} // namespace knobset::msxml_test
