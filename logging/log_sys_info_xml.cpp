#include "logging/log_sys_info_xml.h"

#include "logging/file/factory.h"
#include "logging/host_paths.h"
#include "logging/log_sys_info_file.h"
#include "logging/null/factory.h"
#include "logging/ods/factory.h"
#include "platform/automation.h"
#include "platform/com.h"
#include "platform/crt.h"
#include "platform/debug.h"
#include "platform/files.h"

#include <atomic>
#include <new>
#include <utility>

namespace Jotter {

namespace {

// One COM reference.
template <class Interface>
class ComRef {
public:
    ComRef() = default;
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ~ComRef() {
        if (object_ != nullptr) {
            object_->Release();
        }
    }
    Interface** Put() { return &object_; }
    void Swap(ComRef& other) { std::swap(object_, other.object_); }
    void** PutVoid() { return reinterpret_cast<void**>(&object_); }
    Interface* operator->() const { return object_; }
    Interface* Get() const { return object_; }

private:
    Interface* object_ = nullptr;
};

class Bstr {
public:
    Bstr() = default;
    // Both throw when the text cannot be allocated.
    explicit Bstr(const WCHAR* text) : text_(SysAllocString(text)) {
        if (text_ == nullptr) {
            throw std::bad_alloc();
        }
    }
    explicit Bstr(const WideString& text)
        : text_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {
        if (text_ == nullptr) {
            throw std::bad_alloc();
        }
    }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    ~Bstr() { SysFreeString(text_); }
    BSTR* Put() { return &text_; }
    BSTR Get() const { return text_; }
    bool Is(const WCHAR* expected) const {
        return text_ != nullptr && wcscmp(text_, expected) == 0;
    }

private:
    BSTR text_ = nullptr;
};

class Variant {
public:
    Variant() { VariantInit(&value_); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    ~Variant() { VariantClear(&value_); }
    VARIANT* Put() { return &value_; }
    const VARIANT& Get() const { return value_; }

private:
    VARIANT value_;
};

// The attribute's text, left empty when it is absent or not text. S_OK when present,
// S_FALSE when absent, or the failure.
HRESULT ReadAttribute(IXMLDOMNamedNodeMap* attributes, const WCHAR* name, WideString& text) {
    const Bstr attributeName(name);
    ComRef<IXMLDOMNode> attribute;
    const HRESULT found = attributes->getNamedItem(attributeName.Get(), attribute.Put());
    if (found != S_OK || attribute.Get() == nullptr) {
        return found;
    }
    Variant value;
    if (SUCCEEDED(attribute->get_nodeValue(value.Put())) && value.Get().vt == VT_BSTR &&
        value.Get().bstrVal != nullptr) {
        text.assign(value.Get().bstrVal, SysStringLen(value.Get().bstrVal));
    }
    return found;
}

bool NameIs(IXMLDOMNode* node, const WCHAR* expected) {
    Bstr name;
    return SUCCEEDED(node->get_nodeName(name.Put())) && name.Is(expected);
}

// Calls read for each child of node in document order; the last result, S_FALSE at the
// end of the list, or the failure to get the first child. The walk goes from sibling to
// sibling: a system's node list may find its item by position from the start each time.
template <class Read>
HRESULT ForEachChild(IXMLDOMNode* node, Read read) {
    ComRef<IXMLDOMNode> child;
    const HRESULT result = node->get_firstChild(child.Put());
    if (FAILED(result)) {
        return result;
    }
    while (child.Get() != nullptr) {
        read(child.Get());
        ComRef<IXMLDOMNode> next;
        if (FAILED(child->get_nextSibling(next.Put()))) {
            break;
        }
        child.Swap(next);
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
    ComRef<IXMLDOMDocument> document;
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
    ComRef<IXMLDOMElement> root;
    if (FAILED(document->get_documentElement(root.Put())) || root.Get() == nullptr) {
        return;
    }
    ForEachChild(root.Get(), [this](IXMLDOMNode* child) { ReadElement(child); });
}

// The decoded text where there is one; the path, for the DOM to decode, where there is not.
HRESULT CLogSysInfoFromXML::LoadDocument(IXMLDOMDocument* document,
                                         const ConfigurationText& content, VARIANT_BOOL& loaded) {
    if (content.status == ConfigurationText::Status::Text) {
        Bstr text(content.text);
        return document->loadXML(text.Get(), &loaded);
    }
    Variant source;
    source.Put()->vt = VT_BSTR;
    source.Put()->bstrVal = SysAllocString(fileName_.c_str());
    if (source.Get().bstrVal == nullptr) {
        throw std::bad_alloc();
    }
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
    ComRef<IXMLDOMNamedNodeMap> attributes;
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
    ComRef<IXMLDOMNamedNodeMap> attributes;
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
