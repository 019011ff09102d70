// What the model's tests share: owned strings and variants, DOM documents of the target
// (ours on Linux, the system's under Wine), collections filled without a DOM, the
// module's lock count, and a readable listing of a loaded configuration.
#pragma once

#include "Knobset.h"
#include "TrnKnobsetParams.h"
#include "TrnKnobsetSections.h"
#include "comclass/com_object.h"
#include "index_variants.h"
#include "platform/automation.h"
#include "platform/com_ptr.h"
#include "platform/msxml.h"
#include "platform/unique_bstr.h"
#include "platform/unique_variant.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace knobset::model_test {

using knobset::platform::ComPtr;
using Wide = std::basic_string<OLECHAR>;
using WideView = std::basic_string_view<OLECHAR>;

using Bstr = knobset::platform::UniqueBstr;
using Variant = knobset::platform::UniqueVariant;

inline Bstr BstrOf(WideView text) {
    return Bstr(SysAllocStringLen(text.data(), static_cast<UINT>(text.size())));
}

// UTF-8 for expectations and messages: ASCII as it is, every other code unit as \uXXXX,
// so that a listing reads the same on both targets.
std::string Printable(WideView text);
Wide Widen(std::string_view ascii);

// A BSTR out-parameter's text, freed; "<null>" for a null BSTR.
template <class Object, class Getter>
std::string Read(Object* object, Getter getter) {
    Bstr text;
    const HRESULT hr = (object->*getter)(text.Put());
    return SUCCEEDED(hr)
               ? (text ? Printable(knobset::platform::ViewOf(text.Get())) : std::string("<null>"))
               : "<failed>";
}

// Module lock count of the server code linked into this program.
LONG LockCount();

// Collections as the loader fills them.
using SectionsObject = comclass::ComObject<CTrnKnobsetSections>;
using ParamsObject = comclass::ComObject<CTrnKnobsetParams>;
ComPtr<SectionsObject> NewSections();
ComPtr<ParamsObject> NewParams(const std::vector<std::pair<Wide, Wide>>& keysAndValues);
// Sections named names, each with no params.
ComPtr<SectionsObject> SectionsNamed(const std::vector<Wide>& names);

// A collection's count; a failure is added when get_Count fails.
LONG CountOf(ITrnKnobsetSections* sections);
LONG CountOf(ITrnKnobsetParams* params);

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
