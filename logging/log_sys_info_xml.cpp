#include "logging/log_sys_info_xml.h"

#include "logging/file/factory.h"
#include "logging/host_paths.h"
#include "logging/log_sys_info_file.h"
#include "logging/null/factory.h"
#include "logging/ods/factory.h"
#include "platform/automation.h"
#include "platform/com.h"
#include "platform/com_ptr.h"
#include "platform/crt.h"
#include "platform/debug.h"
#include "platform/files.h"
#include "platform/unique_bstr.h"
#include "platform/unique_variant.h"

#include <atomic>
#include <new>
#include <utility>

namespace Jotter {

namespace {

using knobset::platform::ComPtr;
using knobset::platform::UniqueBstr;
using knobset::platform::UniqueVariant;

// Both throw when the text cannot be allocated.
UniqueBstr Allocated(BSTR text) {
    UniqueBstr allocated(text);
    if (!allocated) {
        throw std::bad_alloc();
    }
    return allocated;
}

UniqueBstr AllocatedBstr(const WCHAR* text) {
    return Allocated(SysAllocString(text));
}

UniqueBstr AllocatedBstr(const WideString& text) {
    return Allocated(SysAllocStringLen(text.data(), static_cast<UINT>(text.size())));
}

// The attribute's text, left empty when it is absent or not text. S_OK when present,
// S_FALSE when absent, or the failure.
HRESULT ReadAttribute(IXMLDOMNamedNodeMap* attributes, const WCHAR* name, WideString& text) {
    const UniqueBstr attributeName = AllocatedBstr(name);
    ComPtr<IXMLDOMNode> attribute;
    const HRESULT found = attributes->getNamedItem(attributeName.Get(), attribute.Put());
    if (found != S_OK || attribute.Get() == nullptr) {
        return found;
    }
    UniqueVariant value;
    if (SUCCEEDED(attribute->get_nodeValue(value.Put())) && value->vt == VT_BSTR &&
        value->bstrVal != nullptr) {
        text.assign(value->bstrVal, SysStringLen(value->bstrVal));
    }
    return found;
}

bool NameIs(IXMLDOMNode* node, const WCHAR* expected) {
    UniqueBstr name;
    return SUCCEEDED(node->get_nodeName(name.Put())) && name && wcscmp(name.Get(), expected) == 0;
}

// Calls read for each child of node in document order; the last result, S_FALSE at the
// end of the list, or the failure to get the first child. The walk goes from sibling to
// sibling: a system's node list may find its item by position from the start each time.
template <class Read>
HRESULT ForEachChild(IXMLDOMNode* node, Read read) {
    ComPtr<IXMLDOMNode> child;
    const HRESULT result = node->get_firstChild(child.Put());
    if (FAILED(result)) {
        return result;
    }
    while (child.Get() != nullptr) {
        read(child.Get());
        ComPtr<IXMLDOMNode> next;
        if (FAILED(child->get_nextSibling(next.Put()))) {
            break;
        }
        child = std::move(next);
    }
    return S_FALSE;
}

// Joins the multithreaded apartment for as long as it lives, unless the thread is in an
// apartment already: reading the configuration must not depend on the caller's thread.
class ApartmentForRead {
public:
    ApartmentForRead() : joined_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ApartmentForRead(const ApartmentForRead&) = delete;
    ApartmentForRead& operator=(const ApartmentForRead&) = delete;
    ~ApartmentForRead() {
        if (SUCCEEDED(joined_)) {
            CoUninitialize();
        }
    }

private:
    HRESULT joined_;
};

// Once per process: a host without a log has only the debugger output to learn why.
void ReportOnce(const WideString& fileName, const char* what, DWORD code) {
    static std::atomic<bool> reported{false};
    if (reported.exchange(true)) {
        return;
    }
    TextBuilder text;
    text << "Jotter: " << what << " " << WideView(fileName) << " (" << Hex{code} << ")\n";
    OutputDebugStringW(text.Text().c_str());
}

} // namespace

CLogSysInfoFromXML::CLogSysInfoFromXML(const WCHAR* fileName)
    : fileName_(fileName != nullptr ? fileName : OLESTR("")), settings_(new CLogSysInfo) {
    if (!fileName_.empty() &&
        GetFileAttributesW(LongPathForm(fileName_).c_str()) != INVALID_FILE_ATTRIBUTES) {
        Load();
    }
}

void CLogSysInfoFromXML::Load() {
    const ConfigurationText content = ReadConfigurationText(fileName_);
    if (content.status == ConfigurationText::Status::Busy ||
        content.status == ConfigurationText::Status::Unreadable) {
        readFailedForNow_ = content.status == ConfigurationText::Status::Busy;
        ReportOnce(fileName_, "cannot read the logging configuration", content.error);
        return;
    }
    const ApartmentForRead apartment;
    ComPtr<IXMLDOMDocument> document;
    const HRESULT created = CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_INPROC_SERVER,
                                             uuidof<IXMLDOMDocument>(), document.PutVoid());
    if (FAILED(created) || document.Get() == nullptr) {
        readFailedForNow_ = true;
        ReportOnce(fileName_, "cannot create a DOM document for",
                   static_cast<DWORD>(FAILED(created) ? created : E_POINTER));
        return;
    }
    VARIANT_BOOL loaded = VARIANT_FALSE;
    if (FAILED(LoadDocument(document.Get(), content, loaded)) || loaded != VARIANT_TRUE) {
        return;
    }
    ComPtr<IXMLDOMElement> root;
    if (FAILED(document->get_documentElement(root.Put())) || root.Get() == nullptr) {
        return;
    }
    ForEachChild(root.Get(), [this](IXMLDOMNode* child) { ReadElement(child); });
}

// The decoded text where there is one; the path, for the DOM to decode, where there is not.
HRESULT CLogSysInfoFromXML::LoadDocument(IXMLDOMDocument* document,
                                         const ConfigurationText& content, VARIANT_BOOL& loaded) {
    if (content.status == ConfigurationText::Status::Text) {
        const UniqueBstr text = AllocatedBstr(content.text);
        return document->loadXML(text.Get(), &loaded);
    }
    UniqueVariant source;
    source->bstrVal = AllocatedBstr(fileName_.c_str()).Detach();
    source->vt = VT_BSTR;
    return document->load(source.Get(), &loaded);
}

HRESULT CLogSysInfoFromXML::ReadElement(IXMLDOMNode* node) {
    if (NameIs(node, OLESTR("FACTORY"))) {
        return ReadFactory(node);
    }
    if (NameIs(node, OLESTR("FILTERLIST"))) {
        return ReadFilterList(node);
    }
    return S_FALSE;
}

HRESULT CLogSysInfoFromXML::ReadFactory(IXMLDOMNode* node) {
    ComPtr<IXMLDOMNamedNodeMap> attributes;
    HRESULT result = node->get_attributes(attributes.Put());
    if (FAILED(result) || attributes.Get() == nullptr) {
        return FAILED(result) ? result : E_FAIL;
    }
    WideString name, className, autoflush, location;
    ReadAttribute(attributes.Get(), OLESTR("name"), name);
    ReadAttribute(attributes.Get(), OLESTR("class"), className);
    ReadAttribute(attributes.Get(), OLESTR("autoflush"), autoflush);
    result = ReadAttribute(attributes.Get(), OLESTR("location"), location);

    const bool named = name == OLESTR("IOutputLogSystemFactory");
    IOutputLogSystemFactory* factory = nullptr;
    if (named && className == OLESTR("Jotter::File::COutputLogSystemFactory")) {
        factory = new File::COutputLogSystemFactory(autoflush == OLESTR("true"), location.c_str());
    } else if (named && className == OLESTR("Jotter::Ods::COutputLogSystemFactory")) {
        factory = new Ods::COutputLogSystemFactory;
    } else {
        factory = new Null::COutputLogSystemFactory;
    }
    settings_->ReplaceFactory(factory);
    return result;
}

HRESULT CLogSysInfoFromXML::ReadFilterList(IXMLDOMNode* node) {
    return ForEachChild(node, [this](IXMLDOMNode* child) { ReadFilter(child); });
}

HRESULT CLogSysInfoFromXML::ReadFilter(IXMLDOMNode* node) {
    if (!NameIs(node, OLESTR("FILTER"))) {
        return E_FAIL;
    }
    ComPtr<IXMLDOMNamedNodeMap> attributes;
    HRESULT result = node->get_attributes(attributes.Put());
    if (FAILED(result) || attributes.Get() == nullptr) {
        return FAILED(result) ? result : E_FAIL;
    }
    WideString subject, minimum, maximum;
    ReadAttribute(attributes.Get(), OLESTR("subject"), subject);
    ReadAttribute(attributes.Get(), OLESTR("minLevel"), minimum);
    result = ReadAttribute(attributes.Get(), OLESTR("maxLevel"), maximum);
    const LONG maximumLevel = _wtoi(maximum.c_str());
    const LONG minimumLevel = _wtoi(minimum.c_str());
    settings_->Filter()->AddEntry(subject.c_str(), minimumLevel, maximumLevel);
    return result;
}

} // namespace Jotter
