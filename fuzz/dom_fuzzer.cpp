// The host's path through the DOM and the model: the input loaded as a plugin's file,
// handed to Initialize, every section and param read by position, by name and by
// enumeration, and the document's elements selected again by the names they carry. The
// same bytes also go to loadXML as text, the UTF-16 path a file never takes.
#include "TrnKnobset.h"
#include "comclass/creator.h"
#include "dom.h"
#include "failure.h"
#include "input_file.h"
#include "knobset/host/configuration.h"
#include "knobset_module.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

using namespace knobset;
using namespace knobset::tool;

namespace {

// A failure is an answer, not a fault: every call is checked for crashes only.
template <class Collection, class Item>
std::vector<Ref<Item>> read_collection(Collection* collection) {
    LONG count = 0;
    collection->get_Count(&count);
    std::vector<Ref<Item>> items;
    for (LONG i = 0; i < count; ++i) {
        const Variant position(static_cast<LONG>(i));
        Ref<Item> item;
        if (SUCCEEDED(collection->get_Item(position.get(), item.put())) && item) {
            items.push_back(std::move(item));
        }
    }
    // Out of range on both sides.
    for (const LONG outside : {LONG{-1}, count}) {
        const Variant position(static_cast<LONG>(outside));
        Ref<Item> item;
        collection->get_Item(position.get(), item.put());
    }
    Ref<IUnknown> unknown;
    Ref<IEnumVARIANT> enumerator;
    if (SUCCEEDED(collection->get__NewEnum(unknown.put())) && unknown &&
        SUCCEEDED(unknown->QueryInterface(uuidof<IEnumVARIANT>(), enumerator.put_void()))) {
        enumerator->Skip(1);
        Ref<IEnumVARIANT> clone;
        enumerator->Clone(clone.put());
        enumerator->Reset();
        Variant element;
        ULONG fetched = 0;
        while (enumerator->Next(1, element.put(), &fetched) == S_OK) {
        }
    }
    return items;
}

template <class Collection, class Item>
void find_by_name(Collection* collection, const Bstr& name) {
    Variant index(Bstr(name.view()));
    Ref<Item> item;
    collection->get_Item(index.get(), item.put());
}

void read_model(IXMLDOMDocument2* document) {
    Ref<ITrnKnobset> knobset;
    if (FAILED(comclass::InstanceCreator<CTrnKnobset>::CreateInstance(
            nullptr, uuidof<ITrnKnobset>(), knobset.put_void()))) {
        return;
    }
    Ref<ITrnKnobset_i> loader;
    if (FAILED(knobset->QueryInterface(uuidof<ITrnKnobset_i>(), loader.put_void())) ||
        FAILED(loader->Initialize(document))) {
        return;
    }
    Ref<ITrnKnobsetSections> sections;
    if (FAILED(knobset->get_Sections(sections.put())) || !sections) {
        return;
    }
    for (const auto& section :
         read_collection<ITrnKnobsetSections, ITrnKnobsetSection>(sections.get())) {
        Bstr name;
        section->get_Name(name.put());
        find_by_name<ITrnKnobsetSections, ITrnKnobsetSection>(sections.get(), name);
        Ref<ITrnKnobsetParams> params;
        if (FAILED(section->get_Params(params.put())) || !params) {
            continue;
        }
        for (const auto& param :
             read_collection<ITrnKnobsetParams, ITrnKnobsetParam>(params.get())) {
            Bstr key;
            Bstr value;
            param->get_Key(key.put());
            param->get_Value(value.put());
            find_by_name<ITrnKnobsetParams, ITrnKnobsetParam>(params.get(), key);
        }
    }
}

// A host's document: DOMDocument60, synchronous, the plugin prefix bound for selection.
Ref<IXMLDOMDocument2> new_document() {
    Ref<IXMLDOMDocument2> document;
    if (FAILED(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER,
                                uuidof<IXMLDOMDocument2>(), document.put_void()))) {
        // Nothing below could run: not an input's fault, the environment's.
        std::abort();
    }
    document->put_async(VARIANT_FALSE);
    const Bstr property(from_utf8("SelectionNamespaces"));
    const Variant namespaces(Bstr(from_utf8("xmlns:plugin='urn:knobset:plugin'")));
    document->setProperty(property.get(), namespaces.get());
    return document;
}

void read_parse_error(IXMLDOMDocument2* document) {
    Ref<IXMLDOMParseError> error;
    if (FAILED(document->get_parseError(error.put())) || !error) {
        return;
    }
    LONG number = 0;
    error->get_errorCode(&number);
    error->get_line(&number);
    error->get_linepos(&number);
    Bstr reason;
    error->get_reason(reason.put());
    Bstr source;
    error->get_srcText(source.put());
}

void select_again(IXMLDOMDocument2* document) {
    Ref<IXMLDOMNode> node;
    if (FAILED(document->QueryInterface(uuidof<IXMLDOMNode>(), node.put_void()))) {
        return;
    }
    try {
        for (const auto& element : select(node.get(), from_utf8("//*"))) {
            const Wide name = node_name(element.get());
            select(node.get(), from_utf8("//") + name);
            select(element.get(), from_utf8("../") + name + from_utf8("[@name]"));
            for (const Wide& attribute_name : attribute_names(element.get())) {
                attribute(element.get(), attribute_name);
            }
            Bstr text;
            element->get_text(text.put());
        }
    } catch (const Failure&) {
        // A DOM call that failed: already an answer.
    }
}

void load_as_text(const std::uint8_t* data, std::size_t size) {
    const Ref<IXMLDOMDocument2> document = new_document();
    const Bstr text(from_utf8(std::string_view(reinterpret_cast<const char*>(data), size)));
    VARIANT_BOOL loaded = VARIANT_FALSE;
    if (FAILED(document->loadXML(text.get(), &loaded)) || loaded != VARIANT_TRUE) {
        read_parse_error(document.get());
        return;
    }
    read_model(document.get());
}

} // namespace

// The objects need the server's module, as in the library: naming it here links it in.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return KnobsetModule().GetLockCount() >= 0 ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Apartment apartment;
    static const knobset::fuzz::InputFile input;
    load_as_text(data, size);
    input.write(data, size);
    const Ref<IXMLDOMDocument2> document = new_document();
    const Variant source(Bstr(from_utf8(input.path())));
    VARIANT_BOOL loaded = VARIANT_FALSE;
    if (FAILED(document->load(source.get(), &loaded)) || loaded != VARIANT_TRUE) {
        read_parse_error(document.get());
        return 0;
    }
    read_model(document.get());
    select_again(document.get());
    return 0;
}
