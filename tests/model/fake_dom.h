// DOM objects of the test's own, to make the loader's DOM calls fail: a node whose
// selectNodes (and, when given, get_attributes and get_text) does what the test says, a
// node list over given nodes that fails at a given position, and an attribute map whose
// getNamedItem does what the test says; and an object that answers IXMLDOMNode with
// S_OK and nothing. Every other call answers E_NOTIMPL.
#pragma once

#include "platform/automation.h"
#include "platform/com_ptr.h"
#include "platform/msxml.h"

#include <functional>
#include <optional>
#include <vector>

namespace knobset::model_test {

// IUnknown and IDispatch of a heap object; optionally ISupportErrorInfo for Interface.
// It counts its references itself, not through platform::RefCounted: a test decides per
// object whether ISupportErrorInfo is answered, and the objects start at no reference,
// for the ComPtr that takes them.
template <class Interface>
class FakeDispatch : public Interface, public ISupportErrorInfo {
public:
    // With false, QueryInterface refuses ISupportErrorInfo, so a caller that asks first is told
    // that this object sets no error information.
    explicit FakeDispatch(bool supportsErrorInfo) : m_supportsErrorInfo(supportsErrorInfo) {}
    // Virtual because Release deletes through this base, and the derived object's callables and
    // node references must be destroyed with it.
    virtual ~FakeDispatch() = default;

    // The out-pointer is cleared before any comparison, so a refused interface leaves null behind
    // and not the caller's old value.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object) {
            return E_POINTER;
        }
        *object = nullptr;
        // IUnknown, IDispatch and Interface are all answered with the same Interface pointer. COM
        // identity depends on this: the object has a second IUnknown base through
        // ISupportErrorInfo, and handing out that one for IID_IUnknown would make one object look
        // like two.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
            IsEqualIID(riid, uuidof<Interface>())) {
            *object = static_cast<Interface*>(this);
        } else if (m_supportsErrorInfo && IsEqualIID(riid, IID_ISupportErrorInfo)) {
            *object = static_cast<ISupportErrorInfo*>(this);
        } else {
            return E_NOINTERFACE;
        }
        // Reached only when a pointer was handed out, so a refused request leaves the count as it
        // was.
        AddRef();
        return S_OK;
    }
    // A plain increment without interlocking, so one fake must not be shared between threads.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The new count is kept in a local because m_refs is gone once the object has deleted
        // itself.
        const ULONG count = --m_refs;
        if (count == 0) {
            // The object must come from new. One on the stack would be deleted here as soon as its
            // last reference was released.
            delete this;
        }
        return count;
    }

    HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) override {
        // Tells for which interface error information may be set: S_OK for Interface itself,
        // S_FALSE for any other. A caller can get here through QueryInterface only when
        // m_supportsErrorInfo is true.
        return IsEqualIID(riid, uuidof<Interface>()) ? S_OK : S_FALSE;
    }

    // The IDispatch methods refuse everything, so the fakes work only for callers that use the
    // interface's own methods, not for late-bound ones.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }

private:
    // Starts at zero, not one: the first ComPtr around a new object brings it to 1. An object that
    // no ComPtr ever takes is never deleted.
    ULONG m_refs = 0;
    bool m_supportsErrorInfo;
};

// A node scripted by up to three callables. What a callable captures by reference must outlive the
// node, since the callables are kept until the last Release.
class FakeNode final : public FakeDispatch<IXMLDOMNode> {
public:
    using Select = std::function<HRESULT(BSTR pattern, IXMLDOMNodeList** result)>;
    using Attributes = std::function<HRESULT(IXMLDOMNamedNodeMap** result)>;
    using Text = std::function<HRESULT(BSTR* result)>;
    // select is required: selectNodes calls it unchecked, and an empty std::function throws when
    // called. attributes and text may be left out, and their getters then answer E_NOTIMPL.
    FakeNode(Select select, bool supportsErrorInfo, Attributes attributes = {}, Text text = {})
        : FakeDispatch(supportsErrorInfo), m_select(std::move(select)),
          m_attributes(std::move(attributes)), m_text(std::move(text)) {}

    // The result is nulled before the callable runs, so a callable that only returns S_OK plays a
    // DOM that reports success but gives no list.
    HRESULT STDMETHODCALLTYPE selectNodes(BSTR pattern, IXMLDOMNodeList** result) override {
        *result = nullptr;
        return m_select(pattern, result);
    }
    HRESULT STDMETHODCALLTYPE get_attributes(IXMLDOMNamedNodeMap** result) override {
        *result = nullptr;
        // An empty std::function tests as false, which is how a node made without this callable is
        // recognised.
        return m_attributes ? m_attributes(result) : E_NOTIMPL;
    }
    // The callable must allocate the BSTR it stores, because a caller of get_text frees what it
    // receives.
    HRESULT STDMETHODCALLTYPE get_text(BSTR* result) override {
        *result = nullptr;
        return m_text ? m_text(result) : E_NOTIMPL;
    }

    // From here on the out-parameters are not even written, so a caller that ignores the HRESULT
    // reads whatever its variable held before.
    HRESULT STDMETHODCALLTYPE get_nodeName(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_nodeValue(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_nodeValue(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_nodeType(DOMNodeType*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_parentNode(IXMLDOMNode**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_childNodes(IXMLDOMNodeList**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_firstChild(IXMLDOMNode**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_lastChild(IXMLDOMNode**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_previousSibling(IXMLDOMNode**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_nextSibling(IXMLDOMNode**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE insertBefore(IXMLDOMNode*, VARIANT, IXMLDOMNode**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE replaceChild(IXMLDOMNode*, IXMLDOMNode*, IXMLDOMNode**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE removeChild(IXMLDOMNode*, IXMLDOMNode**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE appendChild(IXMLDOMNode*, IXMLDOMNode**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE hasChildNodes(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ownerDocument(IXMLDOMDocument**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE cloneNode(VARIANT_BOOL, IXMLDOMNode**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_nodeTypeString(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_text(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_specified(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_definition(IXMLDOMNode**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_nodeTypedValue(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_nodeTypedValue(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_dataType(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_dataType(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_xml(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE transformNode(IXMLDOMNode*, BSTR*) override { return E_NOTIMPL; }
    // Code under test that picks a single node this way gets a failure. Only selectNodes can be
    // scripted.
    HRESULT STDMETHODCALLTYPE selectSingleNode(BSTR, IXMLDOMNode**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_parsed(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_namespaceURI(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_prefix(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_baseName(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE transformNodeToObject(IXMLDOMNode*, VARIANT) override {
        return E_NOTIMPL;
    }

private:
    Select m_select;
    Attributes m_attributes;
    Text m_text;
};

class FakeList final : public FakeDispatch<IXMLDOMNodeList> {
public:
    // get_item at failAt answers failure (with error information when supportsErrorInfo).
    FakeList(std::vector<knobset::platform::ComPtr<IXMLDOMNode>> nodes, std::optional<LONG> failAt,
             HRESULT failure)
        : FakeDispatch(false), m_nodes(std::move(nodes)), m_failAt(failAt), m_failure(failure) {}

    HRESULT STDMETHODCALLTYPE get_item(LONG index, IXMLDOMNode** item) override {
        *item = nullptr;
        if (m_failAt && index == *m_failAt) {
            return m_failure;
        }
        if (index < 0 || index >= static_cast<LONG>(m_nodes.size())) {
            return S_FALSE;
        }
        *item = knobset::platform::ComPtr<IXMLDOMNode>(m_nodes[index]).Detach();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_length(LONG* length) override {
        *length = static_cast<LONG>(m_nodes.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE nextNode(IXMLDOMNode**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE reset() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get__newEnum(IUnknown**) override { return E_NOTIMPL; }

private:
    std::vector<knobset::platform::ComPtr<IXMLDOMNode>> m_nodes;
    // Empty means that no position fails, and m_failure is then never returned.
    std::optional<LONG> m_failAt;
    HRESULT m_failure;
};

// Only lookup by name can be scripted. Walking the map by position or by nextNode fails with
// E_NOTIMPL.
class FakeAttributes final : public FakeDispatch<IXMLDOMNamedNodeMap> {
public:
    using Find = std::function<HRESULT(BSTR name, IXMLDOMNode** result)>;
    // find must not be empty, as getNamedItem calls it without a check.
    explicit FakeAttributes(Find find) : FakeDispatch(false), m_find(std::move(find)) {}

    HRESULT STDMETHODCALLTYPE getNamedItem(BSTR name, IXMLDOMNode** result) override {
        *result = nullptr;
        // The result is already null here, so a callable can play a missing attribute by returning
        // its code alone.
        return m_find(name, result);
    }
    HRESULT STDMETHODCALLTYPE setNamedItem(IXMLDOMNode*, IXMLDOMNode**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE removeNamedItem(BSTR, IXMLDOMNode**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_item(LONG, IXMLDOMNode**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_length(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE getQualifiedItem(BSTR, BSTR, IXMLDOMNode**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE removeQualifiedItem(BSTR, BSTR, IXMLDOMNode**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE nextNode(IXMLDOMNode**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE reset() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get__newEnum(IUnknown**) override { return E_NOTIMPL; }

private:
    Find m_find;
};

// Says it is a DOM node (S_OK) and hands back none.
class NodelessUnknown final : public FakeDispatch<IDispatch> {
public:
    // Built on IDispatch, so it can be passed wherever a plain COM object is expected; it offers
    // no ISupportErrorInfo.
    NodelessUnknown() : FakeDispatch(false) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        // A null out-pointer is left to the base, which answers E_POINTER. No reference is added
        // for the node request, since no pointer is handed out.
        if (object && IsEqualIID(riid, uuidof<IXMLDOMNode>())) {
            *object = nullptr;
            return S_OK;
        }
        // Other interfaces behave as usual, so only the request for a node gives the odd answer.
        return FakeDispatch::QueryInterface(riid, object);
    }
};

} // namespace knobset::model_test
