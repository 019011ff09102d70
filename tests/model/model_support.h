// What the model's tests share: owned strings and variants, DOM documents of the target
// (ours on Linux, the system's under Wine), collections filled without a DOM, the
// module's lock count, and a readable listing of a loaded configuration.
#pragma once

#include "Knobset.h"
#include "TrnKnobsetParams.h"
#include "TrnKnobsetSections.h"
#include "comclass/com_object.h"
#include "comclass/com_ptr.h"
#include "platform/automation.h"
#include "platform/msxml.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace knobset::model_test {

using comclass::ComPtr;
using Wide = std::basic_string<OLECHAR>;
using WideView = std::basic_string_view<OLECHAR>;

class Bstr {
public:
    Bstr() = default;
    explicit Bstr(WideView text)
        : m_text(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    ~Bstr() { SysFreeString(m_text); }

    BSTR get() const { return m_text; }
    BSTR* put() {
        SysFreeString(m_text);
        m_text = nullptr;
        return &m_text;
    }

private:
    BSTR m_text = nullptr;
};

class Variant {
public:
    Variant() { VariantInit(&m_value); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    ~Variant() { VariantClear(&m_value); }
    VARIANT* operator&() { return &m_value; }
    VARIANT& operator*() { return m_value; }
    VARIANT* operator->() { return &m_value; }

private:
    VARIANT m_value;
};

// UTF-8 for expectations and messages: ASCII as it is, every other code unit as \uXXXX,
// so that a listing reads the same on both targets.
std::string Printable(WideView text);
Wide Widen(std::string_view ascii);

// A BSTR out-parameter's text, freed; "<null>" for a null BSTR.
template <class Object, class Getter>
std::string Read(Object* object, Getter getter) {
    BSTR text = nullptr;
    const HRESULT hr = (object->*getter)(&text);
    std::string result = SUCCEEDED(hr) ? (text ? Printable(WideView(text, SysStringLen(text)))
                                               : std::string("<null>"))
                                       : "<failed>";
    SysFreeString(text);
    return result;
}

// Index VARIANTs of every kind get_Item is given.
VARIANT PositionIndex(LONG position);
VARIANT NameIndex(BSTR name); // borrowed: the caller keeps name alive

// Module lock count of the server code linked into this program.
LONG LockCount();

// Collections as the loader fills them.
using SectionsObject = comclass::ComObject<CTrnKnobsetSections>;
using ParamsObject = comclass::ComObject<CTrnKnobsetParams>;
ComPtr<SectionsObject> NewSections();
ComPtr<ParamsObject> NewParams(const std::vector<std::pair<Wide, Wide>>& keysAndValues);
// Sections named names, each with no params.
ComPtr<SectionsObject> SectionsNamed(const std::vector<Wide>& names);

// A collection's enumerator, as a host gets it through get__NewEnum.
ComPtr<IEnumVARIANT> EnumeratorOf(ITrnKnobsetSections* sections);
ComPtr<IEnumVARIANT> EnumeratorOf(ITrnKnobsetParams* params);

// A DOM document with the plugin prefix declared for selection.
ComPtr<IXMLDOMDocument2> NewDocument();
ComPtr<IXMLDOMDocument2> Parse(std::string_view xml);
ComPtr<IXMLDOMDocument2> LoadFile(const std::string& path);
inline constexpr const char* kPluginNamespace = "urn:knobset:plugin";

// A loaded configuration object of the code linked into this program.
ComPtr<ITrnKnobset> NewKnobset();
HRESULT Initialize(ITrnKnobset* knobset, IUnknown* node);

// Every section with its params, read by position:
//   [0] "name" (2)
//     [0] "key" = "value"
std::string Listing(ITrnKnobset* knobset);
// Checks that every item is found again by name (first match) and by enumeration, in
// position order; adds a failure for each difference.
void ExpectSameByNameAndEnumeration(ITrnKnobset* knobset);

std::string ReadTextFile(const std::string& path);

} // namespace knobset::model_test
