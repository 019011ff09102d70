// The class object of DOMDocument, served in process without registration. The class
// objects are static and never counted: they live as long as the library.
#include "document_object.h"

#include "platform/msxml_classes.h"
#include "platform/out_of_memory.h"

namespace knobset::msxml {
namespace {

class DocumentFactory final : public IClassFactory {
public:
    explicit constexpr DocumentFactory(bool xpath_by_default)
        : xpath_by_default_(xpath_by_default) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) {
            return E_POINTER;
        }
        if (iid != uuidof<IUnknown>() && iid != uuidof<IClassFactory>()) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        if (!object) {
            return E_POINTER;
        }
        *object = nullptr;
        if (outer) {
            return CLASS_E_NOAGGREGATION;
        }
        return platform::ResultOrOutOfMemory([&] {
            auto document = make_object<DocumentObject>(xpath_by_default_);
            return document ? document->QueryInterface(iid, object) : E_OUTOFMEMORY;
        });
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    bool xpath_by_default_;
};

DocumentFactory xslpattern_documents(false);
DocumentFactory xpath_documents(true);

} // namespace
} // namespace knobset::msxml

extern "C" HRESULT MsxmlGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    using namespace knobset::msxml;
    if (!object) {
        return E_POINTER;
    }
    *object = nullptr;
    if (clsid == CLSID_DOMDocument60) {
        return xpath_documents.QueryInterface(iid, object);
    }
    if (clsid == CLSID_DOMDocument || clsid == CLSID_DOMDocument26 ||
        clsid == CLSID_DOMDocument30) {
        return xslpattern_documents.QueryInterface(iid, object);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}
