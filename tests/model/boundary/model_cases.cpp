#include "model_cases.h"

#include "TrnKnobset.h"
#include "TrnKnobsetParams.h"
#include "TrnKnobsetSections.h"
#include "comclass/creator.h"
#include "fake_dom.h"
#include "index_variants.h"

#include <cstdio>

namespace boundary_test {

using namespace knobset::boundary;
using knobset::model_test::FakeNode;
using knobset::model_test::IndexOfType;
using knobset::model_test::PositionIndex;
using knobset::platform::ComPtr;

namespace {

// A failure the system has a text for, so that the text's place in the record shows.
const HRESULT kDomFailure = E_ACCESSDENIED;

WideString Record(const WideString& message, SourceLine where) {
    return message + Wide(" {") + Wide(where.file) + Wide(",") + Wide(std::to_string(where.line)) +
           Wide("}");
}

// The system's text; where it has none (Wine lacks some), the replacement, which for
// these codes (none of them a dispatch error) is the code in upper-case hexadecimal.
WideString MessageText(HRESULT code) {
    const WideString text = SystemText(code);
    if (!text.empty()) {
        return text;
    }
    char replacement[32] = {};
    std::snprintf(replacement, sizeof replacement, "Unknown error 0x%lX",
                  static_cast<unsigned long>(static_cast<ULONG>(code)));
    return Wide(replacement);
}

WideString Traced(const char* kind, const char* hex, HRESULT code, const WideString& tail = {}) {
    return Wide("[ERR] <exception> ") + Wide(kind) + Wide("(0x") + Wide(hex) + Wide(":") +
           MessageText(code) + tail + Wide(")");
}

ComPtr<comclass::ComObject<CTrnKnobsetParams>> ParamsWithOne() {
    ComPtr<comclass::ComObject<CTrnKnobsetParams>> params;
    if (SUCCEEDED(comclass::MakeComObject(params)) && params) {
        params->AddParam(OLESTR("key"), OLESTR("value"));
    }
    return params;
}

ComPtr<comclass::ComObject<CTrnKnobsetSections>> SectionsWithOne() {
    ComPtr<comclass::ComObject<CTrnKnobsetSections>> sections;
    if (SUCCEEDED(comclass::MakeComObject(sections)) && sections) {
        sections->AddSection(OLESTR("only"), ParamsWithOne().Get());
    }
    return sections;
}

template <class Item, class Collection>
HRESULT ItemAt(Collection* collection, VARIANT index) {
    ComPtr<Item> item;
    return collection->get_Item(index, item.Put());
}

HRESULT InitializeWith(const FakeNode::Select& select, bool supportsErrorInfo) {
    ComPtr<ITrnKnobset_i> knobset;
    const HRESULT created = comclass::InstanceCreator<CTrnKnobset>::CreateInstance(
        nullptr, uuidof<ITrnKnobset_i>(), knobset.PutVoid());
    if (FAILED(created)) {
        return created;
    }
    const ComPtr<FakeNode> node(new FakeNode(select, supportsErrorInfo));
    return knobset->Initialize(static_cast<IXMLDOMNode*>(node.Get()));
}

} // namespace

std::vector<ModelCase> ModelCases() {
    const ComPtr<IErrorInfo> domInfo =
        MakeErrorInfo(OLESTR("fake DOM"), OLESTR("selection refused"));
    return {
        {"sections get_Item at the count",
         [] {
             const auto sections = SectionsWithOne();
             return ItemAt<ITrnKnobsetSection>(sections.Get(), PositionIndex(1));
         },
         E_INVALIDARG,
         Record(Traced("HRESULT", "80070057", E_INVALIDARG), kSectionsGetItem),
         {}},
        {"get_Sections with a null out-pointer",
         [] {
             ComPtr<ITrnKnobset> knobset;
             const HRESULT created = comclass::InstanceCreator<CTrnKnobset>::CreateInstance(
                 nullptr, uuidof<ITrnKnobset>(), knobset.PutVoid());
             return FAILED(created) ? created : knobset->get_Sections(nullptr);
         },
         E_POINTER,
         Record(Traced("HRESULT", "80004003", E_POINTER), kKnobsetGetSections),
         {}},
        {"Initialize with a DOM that keeps error information",
         [domInfo] {
             return InitializeWith(
                 [domInfo](BSTR, IXMLDOMNodeList**) {
                     SetErrorInfo(0, domInfo.Get());
                     return kDomFailure;
                 },
                 true);
         },
         kDomFailure,
         Record(Traced("_com_error", "80070005", kDomFailure,
                       Wide("<Src=\"fake DOM\", Desc=\"selection refused")),
                kKnobsetInitialize),
         domInfo},
        {"Initialize with a DOM that keeps none",
         [] { return InitializeWith([](BSTR, IXMLDOMNodeList**) { return kDomFailure; }, false); },
         kDomFailure,
         Record(Traced("_com_error", "80070005", kDomFailure), kKnobsetInitialize),
         {}},
        {"Initialize with a node that hands back no node interface",
         [] {
             ComPtr<ITrnKnobset_i> knobset;
             const HRESULT created = comclass::InstanceCreator<CTrnKnobset>::CreateInstance(
                 nullptr, uuidof<ITrnKnobset_i>(), knobset.PutVoid());
             const ComPtr<IDispatch> node(new knobset::model_test::NodelessUnknown);
             return FAILED(created) ? created : knobset->Initialize(node.Get());
         },
         E_POINTER,
         Record(Traced("_com_error", "80004003", E_POINTER), kKnobsetInitialize),
         {}},
        {"sections get_Item with a null index",
         [] {
             const auto sections = SectionsWithOne();
             return ItemAt<ITrnKnobsetSection>(sections.Get(), IndexOfType(VT_NULL));
         },
         DISP_E_TYPEMISMATCH,
         Record(Traced("_com_error", "80020005", DISP_E_TYPEMISMATCH), kSectionsGetItem),
         {}},
        {"params get_Item with a null index",
         [] {
             const auto params = ParamsWithOne();
             return ItemAt<ITrnKnobsetParam>(params.Get(), IndexOfType(VT_NULL));
         },
         DISP_E_TYPEMISMATCH,
         Record(Traced("_com_error", "80020005", DISP_E_TYPEMISMATCH), kParamsGetItem),
         {}},
        {"get_Key with a null out-pointer",
         [] {
             const auto params = ParamsWithOne();
             ComPtr<ITrnKnobsetParam> param;
             const HRESULT found = params->get_Item(PositionIndex(0), param.Put());
             return FAILED(found) ? found : param->get_Key(nullptr);
         },
         E_POINTER,
         std::nullopt,
         {}},
    };
}

} // namespace boundary_test
