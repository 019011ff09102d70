#include "document_object.h"

#include "document_source.h"
#include "element_object.h"
#include "parse_error_object.h"
#include "utf.h"

namespace knobset::msxml {
namespace {

constexpr LONG ready_state_complete = 4;

std::u16string_view view(BSTR text) {
    return {text, text ? SysStringLen(text) : 0};
}

HRESULT invalid_argument() {
    return report(E_INVALIDARG, uuidof<IXMLDOMDocument2>(), u"The parameter is incorrect.");
}

// The path in a load source: a BSTR, directly or by reference.
const BSTR* source_path(const VARIANT& source) {
    if (source.vt == VT_BSTR) {
        return &source.bstrVal;
    }
    if (source.vt == (VT_BSTR | VT_BYREF) && source.pbstrVal) {
        return source.pbstrVal;
    }
    if (source.vt == (VT_VARIANT | VT_BYREF) && source.pvarVal) {
        return source_path(*source.pvarVal);
    }
    return nullptr;
}

std::shared_ptr<Tree> empty_tree() {
    auto tree = std::make_shared<Tree>();
    tree->whitespace_nodes_kept = true;
    return tree;
}

} // namespace

DocumentObject::DocumentObject(bool xpath_by_default) {
    install(empty_tree());
    selection_.xpath = xpath_by_default;
}

HRESULT DocumentObject::flag(VARIANT_BOOL* out, bool value) {
    if (!out) {
        return invalid_argument();
    }
    *out = value ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT DocumentObject::get_doctype(IXMLDOMDocumentType** type) {
    return call(type, [&] {
        *type = nullptr;
        return S_FALSE;
    });
}

HRESULT DocumentObject::get_documentElement(IXMLDOMElement** element) {
    return call(element, [&] {
        *element = nullptr;
        const auto root = self_.tree->xml.document_element();
        if (!root) {
            return S_FALSE;
        }
        auto object = make_object<ElementObject>(*this, NodeHandle{self_.tree, root, {}});
        if (!object) {
            return E_OUTOFMEMORY;
        }
        *element = object.Detach();
        return S_OK;
    });
}

void DocumentObject::install(std::shared_ptr<Tree> tree) {
    install_tree(*tree, this);
    self_ = NodeHandle{tree.get(), tree->xml, {}};
    if (tree_) {
        retire_tree(std::move(tree_));
    }
    tree_ = std::move(tree);
}

HRESULT DocumentObject::finish_load(std::shared_ptr<Tree> tree, ParseFailure failure,
                                    std::u16string url, VARIANT_BOOL* is_successful) {
    const bool loaded = tree != nullptr;
    install(loaded ? std::move(tree) : empty_tree());
    failure.url = url;
    last_failure_ = std::move(failure);
    url_ = loaded ? std::move(url) : std::u16string();
    *is_successful = loaded ? VARIANT_TRUE : VARIANT_FALSE;
    if (last_failure_.code == E_OUTOFMEMORY) {
        return report(E_OUTOFMEMORY, uuidof<IXMLDOMDocument2>(), u"Out of memory.");
    }
    return loaded ? S_OK : S_FALSE;
}

HRESULT DocumentObject::load(VARIANT source, VARIANT_BOOL* is_successful) {
    const BSTR* path = source_path(source);
    if (!is_successful || !path) {
        return invalid_argument();
    }
    *is_successful = VARIANT_FALSE;
    return guarded(uuidof<IXMLDOMDocument2>(), [&] {
        std::u16string url(view(*path));
        ParseFailure failure;
        std::shared_ptr<Tree> tree;
        if (const auto narrow = to_utf8(url)) {
            if (const auto text = read_document_file(local_path(*narrow), failure)) {
                tree = parse_document(*text, preserve_white_space_, failure);
            }
        } else {
            failure.code = E_INVALIDARG;
            failure.reason = u"The path is not valid text.";
        }
        return finish_load(std::move(tree), std::move(failure), std::move(url), is_successful);
    });
}

HRESULT DocumentObject::loadXML(BSTR xml, VARIANT_BOOL* is_successful) {
    if (!is_successful) {
        return invalid_argument();
    }
    *is_successful = VARIANT_FALSE;
    return guarded(uuidof<IXMLDOMDocument2>(), [&] {
        ParseFailure failure;
        std::shared_ptr<Tree> tree;
        const auto text = view(xml);
        if (text.size() > max_document_bytes / 2) {
            failure.code = E_OUTOFMEMORY;
            failure.reason = u"The document is too large to load.";
        } else {
            tree = parse_document(text, preserve_white_space_, failure);
        }
        return finish_load(std::move(tree), std::move(failure), {}, is_successful);
    });
}

HRESULT DocumentObject::get_readyState(LONG* state) {
    if (!state) {
        return invalid_argument();
    }
    *state = ready_state_complete;
    return S_OK;
}

HRESULT DocumentObject::get_parseError(IXMLDOMParseError** error) {
    return call(error, [&] {
        auto object = make_object<ParseErrorObject>(last_failure_);
        if (!object) {
            return E_OUTOFMEMORY;
        }
        *error = object.Detach();
        return S_OK;
    });
}

HRESULT DocumentObject::get_url(BSTR* url) {
    return call(url, [&] {
        *url = nullptr;
        return url_.empty() ? S_FALSE : to_bstr(std::u16string_view(url_), url);
    });
}

HRESULT DocumentObject::setProperty(BSTR name, VARIANT value) {
    const auto property = view(name);
    if (value.vt != VT_BSTR) {
        return report(E_INVALIDARG, uuidof<IXMLDOMDocument2>(),
                      u"The property value must be a string.");
    }
    return guarded(uuidof<IXMLDOMDocument2>(), [&] {
        const auto text = view(value.bstrVal);
        if (property == u"SelectionLanguage") {
            if (text != u"XPath" && text != u"XSLPattern") {
                return report(E_FAIL, uuidof<IXMLDOMDocument2>(),
                              u"SelectionLanguage must be 'XPath' or 'XSLPattern'.");
            }
            selection_.xpath = text == u"XPath";
            return S_OK;
        }
        if (property == u"SelectionNamespaces") {
            std::vector<std::pair<std::string, std::string>> namespaces;
            if (!parse_selection_namespaces(text, namespaces)) {
                return report(E_FAIL, uuidof<IXMLDOMDocument2>(),
                              u"SelectionNamespaces property value is invalid. Only well-formed "
                              u"xmlns attributes are allowed.");
            }
            selection_.namespaces = std::move(namespaces);
            selection_.namespaces_text = text;
            return S_OK;
        }
        return report(E_FAIL, uuidof<IXMLDOMDocument2>(), u"Property name is invalid.");
    });
}

HRESULT DocumentObject::getProperty(BSTR name, VARIANT* value) {
    if (!value) {
        return invalid_argument();
    }
    VariantInit(value);
    return guarded(uuidof<IXMLDOMDocument2>(), [&] {
        const auto property = view(name);
        std::u16string_view text;
        if (property == u"SelectionLanguage") {
            text = selection_.xpath ? u"XPath" : u"XSLPattern";
        } else if (property == u"SelectionNamespaces") {
            text = selection_.namespaces_text;
        } else {
            return report(E_FAIL, uuidof<IXMLDOMDocument2>(), u"Property name is invalid.");
        }
        const HRESULT result = to_bstr(text, &value->bstrVal);
        if (SUCCEEDED(result)) {
            value->vt = VT_BSTR;
        }
        return result;
    });
}

} // namespace knobset::msxml
