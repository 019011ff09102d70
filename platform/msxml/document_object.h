// DOMDocument: loads a document (from a path or a string) and is the root node of its
// tree. Each load makes a new tree; nodes of an earlier load keep theirs alive.
#pragma once

#include "node_object.h"

namespace knobset::msxml {

class DocumentObject final : public NodeObject<IXMLDOMDocument2>, public DocumentContext {
public:
    // DOMDocument60 selects with XPath by default, the older classes with XSLPattern.
    explicit DocumentObject(bool xpath_by_default);

    HRESULT STDMETHODCALLTYPE get_doctype(IXMLDOMDocumentType** type) override;
    HRESULT STDMETHODCALLTYPE get_implementation(IXMLDOMImplementation**) override {
        return unsupported();
    }
    HRESULT STDMETHODCALLTYPE get_documentElement(IXMLDOMElement** element) override;
    HRESULT STDMETHODCALLTYPE putref_documentElement(IXMLDOMElement*) override {
        return unsupported();
    }
    HRESULT STDMETHODCALLTYPE createElement(BSTR, IXMLDOMElement**) override {
        return unsupported();
    }
    HRESULT STDMETHODCALLTYPE createDocumentFragment(IXMLDOMDocumentFragment**) override {
        return unsupported();
    }
    HRESULT STDMETHODCALLTYPE createTextNode(BSTR, IXMLDOMText**) override { return unsupported(); }
    HRESULT STDMETHODCALLTYPE createComment(BSTR, IXMLDOMComment**) override {
        return unsupported();
    }
    HRESULT STDMETHODCALLTYPE createCDATASection(BSTR, IXMLDOMCDATASection**) override {
        return unsupported();
    }
    HRESULT STDMETHODCALLTYPE createProcessingInstruction(BSTR, BSTR,
                                                          IXMLDOMProcessingInstruction**) override {
        return unsupported();
    }
    HRESULT STDMETHODCALLTYPE createAttribute(BSTR, IXMLDOMAttribute**) override {
        return unsupported();
    }
    HRESULT STDMETHODCALLTYPE createEntityReference(BSTR, IXMLDOMEntityReference**) override {
        return unsupported();
    }
    HRESULT STDMETHODCALLTYPE getElementsByTagName(BSTR, IXMLDOMNodeList**) override {
        return unsupported();
    }
    HRESULT STDMETHODCALLTYPE createNode(VARIANT, BSTR, BSTR, IXMLDOMNode**) override {
        return unsupported();
    }
    HRESULT STDMETHODCALLTYPE nodeFromID(BSTR, IXMLDOMNode**) override { return unsupported(); }
    HRESULT STDMETHODCALLTYPE load(VARIANT source, VARIANT_BOOL* is_successful) override;
    HRESULT STDMETHODCALLTYPE get_readyState(LONG* state) override;
    HRESULT STDMETHODCALLTYPE get_parseError(IXMLDOMParseError** error) override;
    HRESULT STDMETHODCALLTYPE get_url(BSTR* url) override;
    HRESULT STDMETHODCALLTYPE get_async(VARIANT_BOOL* is_async) override {
        return flag(is_async, async_);
    }
    HRESULT STDMETHODCALLTYPE put_async(VARIANT_BOOL is_async) override {
        async_ = is_async != VARIANT_FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE abort() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE loadXML(BSTR xml, VARIANT_BOOL* is_successful) override;
    HRESULT STDMETHODCALLTYPE save(VARIANT) override { return unsupported(); }
    HRESULT STDMETHODCALLTYPE get_validateOnParse(VARIANT_BOOL* validate) override {
        return flag(validate, validate_on_parse_);
    }
    HRESULT STDMETHODCALLTYPE put_validateOnParse(VARIANT_BOOL validate) override {
        validate_on_parse_ = validate != VARIANT_FALSE;
        return S_OK;
    }
    // Nothing external is ever resolved; the setting is only remembered.
    HRESULT STDMETHODCALLTYPE get_resolveExternals(VARIANT_BOOL* resolve) override {
        return flag(resolve, resolve_externals_);
    }
    HRESULT STDMETHODCALLTYPE put_resolveExternals(VARIANT_BOOL resolve) override {
        resolve_externals_ = resolve != VARIANT_FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_preserveWhiteSpace(VARIANT_BOOL* preserve) override {
        return flag(preserve, preserve_white_space_);
    }
    HRESULT STDMETHODCALLTYPE put_preserveWhiteSpace(VARIANT_BOOL preserve) override {
        preserve_white_space_ = preserve != VARIANT_FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_onreadystatechange(VARIANT) override { return unsupported(); }
    HRESULT STDMETHODCALLTYPE put_ondataavailable(VARIANT) override { return unsupported(); }
    HRESULT STDMETHODCALLTYPE put_ontransformnode(VARIANT) override { return unsupported(); }

    HRESULT STDMETHODCALLTYPE get_namespaces(IXMLDOMSchemaCollection**) override {
        return unsupported();
    }
    HRESULT STDMETHODCALLTYPE get_schemas(VARIANT*) override { return unsupported(); }
    HRESULT STDMETHODCALLTYPE putref_schemas(VARIANT) override { return unsupported(); }
    HRESULT STDMETHODCALLTYPE validate(IXMLDOMParseError**) override { return unsupported(); }
    HRESULT STDMETHODCALLTYPE setProperty(BSTR name, VARIANT value) override;
    HRESULT STDMETHODCALLTYPE getProperty(BSTR name, VARIANT* value) override;

    bool preserve_white_space() const override { return preserve_white_space_; }
    const SelectionSettings& selection() const override { return selection_; }
    IXMLDOMDocument2* document_interface() override { return this; }

protected:
    const NodeHandle& handle() const override { return self_; }
    DocumentContext& document() const override { return const_cast<DocumentObject&>(*this); }
    HRESULT owner_document(IXMLDOMDocument** owner) override {
        *owner = nullptr;
        return S_FALSE;
    }

private:
    static HRESULT flag(VARIANT_BOOL* out, bool value);
    // Installs the outcome of a load; a failed one leaves an empty document.
    HRESULT finish_load(std::shared_ptr<Tree> tree, ParseFailure failure, std::u16string url,
                        VARIANT_BOOL* is_successful);

    void install(std::shared_ptr<Tree> tree);

    std::shared_ptr<Tree> tree_; // the current tree
    NodeHandle self_;            // its document node
    ParseFailure last_failure_;
    std::u16string url_;
    SelectionSettings selection_;
    bool preserve_white_space_ = false;
    bool async_ = true;
    bool validate_on_parse_ = true;
    bool resolve_externals_ = false;
};

} // namespace knobset::msxml
