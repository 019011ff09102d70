#include "configuration_loader.h"

#include "TrnKnobsetParams.h"
#include "comclass/com_error.h"
#include "comclass/com_ptr.h"
#include "comclass/com_raise.h"
#include "comclass/creator.h"
#include "counted_text.h"
#include "platform/msxml.h"
#include "result_throw.h"

#include <algorithm>

namespace knobset::model {

namespace {

using comclass::ComPtr;
using comclass::ThrowIfMissing;

OwnedBstr NewDomText(const OLECHAR* text) {
    OwnedBstr copy(SysAllocString(text));
    if (!copy) {
        throw _com_error(E_OUTOFMEMORY);
    }
    return copy;
}

// The texts the loader hands to the DOM, allocated once per load.
struct Patterns {
    OwnedBstr config = NewDomText(OLESTR("plugin:config"));
    OwnedBstr section = NewDomText(OLESTR("plugin:section"));
    OwnedBstr param = NewDomText(OLESTR("plugin:param"));
    OwnedBstr name = NewDomText(OLESTR("name"));
    OwnedBstr key = NewDomText(OLESTR("key"));
};

// S_FALSE with nothing is how the DOM says "none"; S_OK with nothing is a broken answer,
// raised like a failed DOM call.
template <class T>
void ThrowIfOkButMissing(HRESULT result, const T* answer) {
    if (result == S_OK) {
        ThrowIfMissing(answer);
    }
}

ComPtr<IXMLDOMNodeList> SelectChildren(IXMLDOMNode* node, const OwnedBstr& pattern) {
    ComPtr<IXMLDOMNodeList> list;
    comclass::ThrowIfFailed(node->selectNodes(pattern.get(), list.Put()), node);
    ThrowIfMissing(list.Get());
    return list;
}

LONG LengthOf(IXMLDOMNodeList* list) {
    LONG length = 0;
    comclass::ThrowIfFailed(list->get_length(&length), list);
    return length;
}

// Null when the list has no node there.
ComPtr<IXMLDOMNode> ItemAt(IXMLDOMNodeList* list, LONG position) {
    ComPtr<IXMLDOMNode> node;
    const HRESULT hr = list->get_item(position, node.Put());
    comclass::ThrowIfFailed(hr, list);
    ThrowIfOkButMissing(hr, node.Get());
    return node;
}

OwnedBstr TextOf(IXMLDOMNode* node) {
    BSTR text = nullptr;
    const HRESULT hr = node->get_text(&text);
    comclass::ThrowIfFailed(hr, node);
    OwnedBstr owned(text);
    ThrowIfOkButMissing(hr, owned.get());
    return owned;
}

// False when the element has no such attribute.
bool ReadAttribute(IXMLDOMNode* element, const OwnedBstr& name, OwnedBstr& text) {
    ComPtr<IXMLDOMNamedNodeMap> attributes;
    comclass::ThrowIfFailed(element->get_attributes(attributes.Put()), element);
    ThrowIfMissing(attributes.Get());
    ComPtr<IXMLDOMNode> attribute;
    const HRESULT hr = attributes->getNamedItem(name.get(), attribute.Put());
    comclass::ThrowIfFailed(hr, attributes.Get());
    ThrowIfOkButMissing(hr, attribute.Get());
    if (!attribute) {
        return false;
    }
    text = TextOf(attribute.Get());
    return true;
}

// Calls visit for each node of the list, after reserve has been told the length the
// list first has. The length is read again before every later position, as a live
// list may change while it is walked.
template <class Reserve, class Visit>
void ForEachNode(IXMLDOMNodeList* list, Reserve&& reserve, Visit&& visit) {
    LONG length = LengthOf(list);
    reserve(length);
    for (LONG position = 0; position < length; ++position, length = LengthOf(list)) {
        if (const ComPtr<IXMLDOMNode> node = ItemAt(list, position)) {
            visit(node.Get());
        }
    }
}

void LoadParams(IXMLDOMNode* section, const Patterns& patterns, CTrnKnobsetParams& params) {
    const ComPtr<IXMLDOMNodeList> list = SelectChildren(section, patterns.param);
    const auto reserve = [&](LONG length) {
        params.Reserve(static_cast<std::size_t>(std::max<LONG>(length, 0)));
    };
    ForEachNode(list.Get(), reserve, [&](IXMLDOMNode* param) {
        OwnedBstr key;
        if (!ReadAttribute(param, patterns.key, key)) {
            return;
        }
        const OwnedBstr value = TextOf(param);
        params.AddParam(ViewOf(key.get()), ViewOf(value.get()));
    });
}

void LoadSections(IXMLDOMNode* config, const Patterns& patterns, CTrnKnobsetSections& sections) {
    const ComPtr<IXMLDOMNodeList> list = SelectChildren(config, patterns.section);
    const auto reserve = [&](LONG length) {
        sections.Reserve(static_cast<std::size_t>(std::max<LONG>(length, 0)));
    };
    ForEachNode(list.Get(), reserve, [&](IXMLDOMNode* section) {
        OwnedBstr name;
        if (!ReadAttribute(section, patterns.name, name)) {
            return;
        }
        // A section whose collection cannot be made is left out, without an error.
        comclass::ComPtr<comclass::ComObject<CTrnKnobsetParams>> params;
        if (FAILED(comclass::MakeComObject(params)) || !params) {
            return;
        }
        LoadParams(section, patterns, *params.Get());
        sections.AddSection(ViewOf(name.get()), params.Get());
    });
}

} // namespace

void LoadConfiguration(IUnknown* node, CTrnKnobsetSections& sections) {
    ComPtr<IXMLDOMNode> root;
    ThrowIfFailed(node->QueryInterface(uuidof<IXMLDOMNode>(), root.PutVoid()));
    ThrowIfMissing(root.Get());
    const Patterns patterns;
    const ComPtr<IXMLDOMNodeList> configs = SelectChildren(root.Get(), patterns.config);
    const LONG count = LengthOf(configs.Get());
    if (count > 1) {
        // Which of them would be the configuration is anybody's guess.
        ThrowIfFailed(HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
    }
    if (count != 1) {
        return;
    }
    if (const ComPtr<IXMLDOMNode> config = ItemAt(configs.Get(), 0)) {
        LoadSections(config.Get(), patterns, sections);
    }
}

} // namespace knobset::model
