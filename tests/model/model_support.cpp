#include "model_support.h"

#include "TrnKnobset.h"
#include "comclass/creator.h"
#include "knobset_module.h"
#include "platform/com.h"
#include "platform/text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace knobset::model_test {

namespace {

class ComEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))); }
    void TearDown() override { CoUninitialize(); }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ComEnvironment);

Wide FromUtf8(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const int length = static_cast<int>(text.size());
    Wide wide(static_cast<std::size_t>(length), OLECHAR{});
    const int written = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), length);
    wide.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return wide;
}

std::string Quoted(WideView text) {
    return "\"" + Printable(text) + "\"";
}

template <class Collection>
LONG CountOfCollection(Collection* collection) {
    LONG count = -1;
    EXPECT_EQ(collection->get_Count(&count), S_OK);
    return count;
}

template <class Item, class Collection>
ComPtr<Item> ItemAt(Collection* collection, LONG position) {
    ComPtr<Item> item;
    EXPECT_EQ(collection->get_Item(PositionIndex(position), item.Put()), S_OK) << position;
    return item;
}

Wide TextOf(ITrnKnobsetSection* section) {
    Bstr text;
    EXPECT_EQ(section->get_Name(text.Put()), S_OK);
    return Wide(text.Get(), SysStringLen(text.Get()));
}
Wide TextOf(ITrnKnobsetParam* param) {
    Bstr text;
    EXPECT_EQ(param->get_Key(text.Put()), S_OK);
    return Wide(text.Get(), SysStringLen(text.Get()));
}

// By name, each item finds the first item of its name; by enumeration, the items
// come in position order.
template <class Collection>
ComPtr<IEnumVARIANT> EnumeratorOfCollection(Collection* collection) {
    ComPtr<IUnknown> unknown;
    EXPECT_EQ(collection->get__NewEnum(unknown.Put()), S_OK);
    ComPtr<IEnumVARIANT> enumerator;
    EXPECT_EQ(unknown.As(enumerator), S_OK);
    return enumerator;
}

template <class Item, class Collection>
void ExpectSameAccess(Collection* collection) {
    const LONG count = CountOf(collection);
    std::vector<ComPtr<Item>> items;
    std::vector<Wide> names;
    for (LONG i = 0; i < count; ++i) {
        items.push_back(ItemAt<Item>(collection, i));
        names.push_back(TextOf(items.back().Get()));
    }
    for (LONG i = 0; i < count; ++i) {
        const Bstr name = BstrOf(names[i]);
        ComPtr<Item> found;
        ASSERT_EQ(collection->get_Item(NameIndex(name.Get()), found.Put()), S_OK);
        LONG first = 0;
        while (names[first] != names[i]) {
            ++first;
        }
        EXPECT_EQ(found.Get(), items[first].Get()) << "by name " << Printable(names[i]);
    }

    const ComPtr<IEnumVARIANT> enumerator = EnumeratorOf(collection);
    ASSERT_TRUE(enumerator);
    for (LONG i = 0; i < count; ++i) {
        Variant element;
        ULONG fetched = 0;
        ASSERT_EQ(enumerator->Next(1, element.Address(), &fetched), S_OK);
        ASSERT_EQ(element->vt, VT_UNKNOWN);
        ComPtr<Item> item;
        ASSERT_EQ(
            element->punkVal->QueryInterface(uuidof<Item>(), reinterpret_cast<void**>(item.Put())),
            S_OK);
        EXPECT_EQ(item.Get(), items[i].Get()) << "enumerated " << i;
    }
    Variant after;
    ULONG fetched = 1;
    EXPECT_EQ(enumerator->Next(1, after.Address(), &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
}

} // namespace

LONG CountOf(ITrnKnobsetSections* sections) {
    return CountOfCollection(sections);
}

LONG CountOf(ITrnKnobsetParams* params) {
    return CountOfCollection(params);
}

ComPtr<IEnumVARIANT> EnumeratorOf(ITrnKnobsetSections* sections) {
    return EnumeratorOfCollection(sections);
}
ComPtr<IEnumVARIANT> EnumeratorOf(ITrnKnobsetParams* params) {
    return EnumeratorOfCollection(params);
}

std::string Printable(WideView text) {
    std::string printable;
    for (const OLECHAR unit : text) {
        const auto code = static_cast<unsigned>(unit);
        if (code >= 0x20 && code < 0x7F && code != '\\') {
            printable.push_back(static_cast<char>(code));
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", code);
            printable += escaped;
        }
    }
    return printable;
}

Wide Widen(std::string_view ascii) {
    return Wide(ascii.begin(), ascii.end());
}

LONG LockCount() {
    return KnobsetModule().GetLockCount();
}

ComPtr<SectionsObject> NewSections() {
    ComPtr<SectionsObject> sections;
    EXPECT_EQ(comclass::MakeComObject(sections), S_OK);
    return sections;
}

ComPtr<ParamsObject> NewParams(const std::vector<std::pair<Wide, Wide>>& keysAndValues) {
    ComPtr<ParamsObject> params;
    EXPECT_EQ(comclass::MakeComObject(params), S_OK);
    for (const auto& [key, value] : keysAndValues) {
        params->AddParam(key, value);
    }
    return params;
}

ComPtr<SectionsObject> SectionsNamed(const std::vector<Wide>& names) {
    ComPtr<SectionsObject> sections = NewSections();
    for (const Wide& name : names) {
        sections->AddSection(name, NewParams({}).Get());
    }
    return sections;
}

ComPtr<IXMLDOMDocument2> NewDocument() {
    ComPtr<IXMLDOMDocument2> document;
    EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER,
                               uuidof<IXMLDOMDocument2>(), document.PutVoid()),
              S_OK);
    if (!document) {
        return document;
    }
    EXPECT_EQ(document->put_async(VARIANT_FALSE), S_OK);
    const Bstr property = BstrOf(Widen("SelectionNamespaces"));
    Variant value;
    value->vt = VT_BSTR;
    value->bstrVal =
        SysAllocString(Widen(std::string("xmlns:plugin='") + kPluginNamespace + "'").c_str());
    EXPECT_EQ(document->setProperty(property.Get(), value.Get()), S_OK);
    return document;
}

ComPtr<IXMLDOMDocument2> Parse(std::string_view xml) {
    ComPtr<IXMLDOMDocument2> document = NewDocument();
    const Bstr text = BstrOf(FromUtf8(xml));
    VARIANT_BOOL loaded = VARIANT_FALSE;
    EXPECT_EQ(document->loadXML(text.Get(), &loaded), S_OK) << xml;
    EXPECT_EQ(loaded, VARIANT_TRUE) << xml;
    return document;
}

ComPtr<IXMLDOMDocument2> LoadFile(const std::string& path) {
    ComPtr<IXMLDOMDocument2> document = NewDocument();
    Variant source;
    source->vt = VT_BSTR;
    source->bstrVal = SysAllocString(Widen(path).c_str());
    VARIANT_BOOL loaded = VARIANT_FALSE;
    EXPECT_EQ(document->load(source.Get(), &loaded), S_OK) << path;
    EXPECT_EQ(loaded, VARIANT_TRUE) << path;
    return document;
}

ComPtr<ITrnKnobset> NewKnobset() {
    ComPtr<ITrnKnobset> knobset;
    EXPECT_EQ(comclass::InstanceCreator<CTrnKnobset>::CreateInstance(nullptr, uuidof<ITrnKnobset>(),
                                                                     knobset.PutVoid()),
              S_OK);
    return knobset;
}

HRESULT Initialize(ITrnKnobset* knobset, IUnknown* node) {
    ComPtr<ITrnKnobset_i> loader;
    EXPECT_EQ(knobset->QueryInterface(uuidof<ITrnKnobset_i>(), loader.PutVoid()), S_OK);
    return loader->Initialize(node);
}

std::string Listing(ITrnKnobset* knobset) {
    std::ostringstream listing;
    ComPtr<ITrnKnobsetSections> sections;
    EXPECT_EQ(knobset->get_Sections(sections.Put()), S_OK);
    for (LONG i = 0, count = CountOf(sections.Get()); i < count; ++i) {
        const ComPtr<ITrnKnobsetSection> section = ItemAt<ITrnKnobsetSection>(sections.Get(), i);
        ComPtr<ITrnKnobsetParams> params;
        EXPECT_EQ(section->get_Params(params.Put()), S_OK);
        const LONG paramCount = CountOf(params.Get());
        listing << "[" << i << "] " << Quoted(TextOf(section.Get())) << " (" << paramCount << ")\n";
        for (LONG j = 0; j < paramCount; ++j) {
            const ComPtr<ITrnKnobsetParam> param = ItemAt<ITrnKnobsetParam>(params.Get(), j);
            Bstr value;
            EXPECT_EQ(param->get_Value(value.Put()), S_OK);
            listing << "  [" << j << "] " << Quoted(TextOf(param.Get())) << " = "
                    << Quoted(WideView(value.Get(), SysStringLen(value.Get()))) << "\n";
        }
    }
    return listing.str();
}

void ExpectSameByNameAndEnumeration(ITrnKnobset* knobset) {
    ComPtr<ITrnKnobsetSections> sections;
    ASSERT_EQ(knobset->get_Sections(sections.Put()), S_OK);
    ExpectSameAccess<ITrnKnobsetSection>(sections.Get());
    for (LONG i = 0, count = CountOf(sections.Get()); i < count; ++i) {
        ComPtr<ITrnKnobsetParams> params;
        ASSERT_EQ(ItemAt<ITrnKnobsetSection>(sections.Get(), i)->get_Params(params.Put()), S_OK);
        ExpectSameAccess<ITrnKnobsetParam>(params.Get());
    }
}

std::string ReadTextFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file) << path;
    std::ostringstream text;
    text << file.rdbuf();
    std::string content = text.str();
    // Checked-out files may carry carriage returns.
    std::erase(content, '\r');
    return content;
}

} // namespace knobset::model_test
