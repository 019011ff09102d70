// One plugin's configuration, read through the server: loaded from a file, from text or
// from a DOM node the host already has.
#pragma once

#include "items.h"
#include "platform/msxml.h"

#include <filesystem>
#include <optional>
#include <string>

namespace knobset {

// Joins the calling thread to the multithreaded apartment for the holder's lifetime.
class Apartment {
public:
    Apartment() { check(CoInitializeEx(nullptr, COINIT_MULTITHREADED), "CoInitializeEx"); }
    Apartment(const Apartment&) = delete;
    Apartment& operator=(const Apartment&) = delete;
    ~Apartment() { CoUninitialize(); }
};

struct LoadOptions {
    // The namespace the prefix plugin must name. Unset: whatever the document binds it to,
    // so that a file written for any host loads.
    std::optional<std::string> plugin_namespace;
};

class Configuration {
public:
    static Configuration load(const std::filesystem::path& file, const LoadOptions& options = {}) {
        const std::u8string name = file.u8string();
        Variant source(Bstr(
            to_utf16(std::string_view(reinterpret_cast<const char*>(name.data()), name.size()))));
        Ref<IXMLDOMDocument2> document = new_document();
        VARIANT_BOOL loaded = VARIANT_FALSE;
        const HRESULT result = document->load(source.get(), &loaded);
        return from_document(document, result, loaded, "IXMLDOMDocument::load", options);
    }

    static Configuration parse(std::string_view xml, const LoadOptions& options = {}) {
        const Bstr text(to_utf16(xml));
        Ref<IXMLDOMDocument2> document = new_document();
        VARIANT_BOOL loaded = VARIANT_FALSE;
        const HRESULT result = document->loadXML(text.get(), &loaded);
        return from_document(document, result, loaded, "IXMLDOMDocument::loadXML", options);
    }

    // node is the host's: the document or an element above the plugin:config, with the
    // selection setting the host chose.
    static Configuration from_node(IXMLDOMNode* node) {
        CLSID class_id;
        const HRESULT known = CLSIDFromProgID(OLESTR("Knobset.TrnKnobset"), &class_id);
        if (FAILED(known)) {
            throw Error(known, "CLSIDFromProgID",
                        "Knobset.TrnKnobset is not registered (run: knobset register)");
        }
        Ref<ITrnKnobset> configuration;
        check(CoCreateInstance(class_id, nullptr, CLSCTX_INPROC_SERVER, IID_ITrnKnobset,
                               configuration.put_void()),
              "CoCreateInstance");
        Ref<ITrnKnobset_i> loader;
        check(configuration->QueryInterface(IID_ITrnKnobset_i, loader.put_void()),
              "QueryInterface");
        check(loader->Initialize(node), "ITrnKnobset_i::Initialize");
        return Configuration(std::move(configuration));
    }

    Sections sections() const {
        Ref<ITrnKnobsetSections> sections;
        check(configuration_->get_Sections(sections.put()), "ITrnKnobset::get_Sections");
        return Sections(std::move(sections));
    }

    // The first section of that name, and in it the first param of that key.
    std::optional<std::string> value(std::string_view section, std::string_view key) const {
        const std::optional<Section> found = sections().find(section);
        if (!found) {
            return std::nullopt;
        }
        const std::optional<Param> param = found->params().find(key);
        return param ? std::optional<std::string>(param->value()) : std::nullopt;
    }

    ITrnKnobset* get() const noexcept { return configuration_.get(); }

private:
    explicit Configuration(Ref<ITrnKnobset> configuration)
        : configuration_(std::move(configuration)) {}

    static void set_property(IXMLDOMDocument2* document, const OLECHAR* name,
                             std::string_view value) {
        const Bstr property{Utf16View(name)};
        const Variant setting(Bstr(to_utf16(value)));
        check(document->setProperty(property.get(), setting.get()),
              "IXMLDOMDocument2::setProperty");
    }

    static Ref<IXMLDOMDocument2> new_document() {
        Ref<IXMLDOMDocument2> document;
        check(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IXMLDOMDocument2, document.put_void()),
              "CoCreateInstance(DOMDocument60)");
        check(document->put_async(VARIANT_FALSE), "IXMLDOMDocument::put_async");
        set_property(document.get(), OLESTR("SelectionLanguage"), "XPath");
        return document;
    }

    // The DOM's own code and reason for a document it could not load.
    static Error parse_failure(IXMLDOMDocument2* document, HRESULT result, const char* method) {
        Ref<IXMLDOMParseError> error;
        Bstr reason;
        LONG code = 0;
        LONG line = 0;
        LONG column = 0;
        if (FAILED(result) || FAILED(document->get_parseError(error.put())) || !error ||
            FAILED(error->get_reason(reason.put()))) {
            return Error(FAILED(result) ? result : E_FAIL, method, "the document did not load");
        }
        error->get_errorCode(&code);
        error->get_line(&line);
        error->get_linepos(&column);
        std::string text = to_utf8(reason.view());
        while (!text.empty() &&
               (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
            text.pop_back();
        }
        if (line > 0) {
            text =
                "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + text;
        }
        return Error(FAILED(code) ? code : E_FAIL, method, text);
    }

    struct ConfigElement {
        Ref<IXMLDOMNode> node; // null when there is none
        bool is_root = false;
    };

    // The element that names plugin:config as the document writes it: the root element
    // or one of its children.
    static ConfigElement config_element(IXMLDOMElement* root) {
        Ref<IXMLDOMNode> node;
        check(root->QueryInterface(IID_IXMLDOMNode, node.put_void()), "QueryInterface");
        if (is_config(node.get())) {
            return {std::move(node), true};
        }
        Ref<IXMLDOMNode> child;
        check(node->get_firstChild(child.put()), "IXMLDOMNode::get_firstChild");
        while (child && !is_config(child.get())) {
            Ref<IXMLDOMNode> next;
            check(child->get_nextSibling(next.put()), "IXMLDOMNode::get_nextSibling");
            child = std::move(next);
        }
        return {std::move(child), false};
    }

    static bool is_config(IXMLDOMNode* node) {
        DOMNodeType type = NODE_INVALID;
        Bstr name;
        check(node->get_nodeType(&type), "IXMLDOMNode::get_nodeType");
        if (type != NODE_ELEMENT) {
            return false;
        }
        check(node->get_nodeName(name.put()), "IXMLDOMNode::get_nodeName");
        return name.view() == Utf16View(OLESTR("plugin:config"));
    }

    static std::string written_namespace(const ConfigElement& config) {
        if (!config.node) {
            return "urn:knobset:plugin";
        }
        Bstr uri;
        check(config.node->get_namespaceURI(uri.put()), "IXMLDOMNode::get_namespaceURI");
        return to_utf8(uri.view());
    }

    // The selection setting that binds plugin to uri, quoted with what uri lacks.
    static std::string binding(const std::string& uri) {
        const char quote = uri.find('\'') == std::string::npos ? '\'' : '"';
        if (uri.find(quote) != std::string::npos) {
            throw Error(E_INVALIDARG, "Configuration::load",
                        "the namespace URI holds both kinds of quote: " + uri);
        }
        return "xmlns:plugin=" + std::string(1, quote) + uri + quote;
    }

    static Configuration from_document(const Ref<IXMLDOMDocument2>& document, HRESULT result,
                                       VARIANT_BOOL loaded, const char* method,
                                       const LoadOptions& options) {
        if (FAILED(result) || loaded != VARIANT_TRUE) {
            throw parse_failure(document.get(), result, method);
        }
        Ref<IXMLDOMElement> root;
        check(document->get_documentElement(root.put()), "IXMLDOMDocument::get_documentElement");
        if (!root) {
            throw Error(E_FAIL, method, "the document has no root element");
        }
        const ConfigElement config = config_element(root.get());
        const std::string uri =
            options.plugin_namespace ? *options.plugin_namespace : written_namespace(config);
        set_property(document.get(), OLESTR("SelectionNamespaces"), binding(uri));
        // The document when its root is the configuration, else the root element, whose
        // child it then is.
        Ref<IXMLDOMNode> node;
        if (config.is_root) {
            check(document->QueryInterface(IID_IXMLDOMNode, node.put_void()), "QueryInterface");
        } else {
            check(root->QueryInterface(IID_IXMLDOMNode, node.put_void()), "QueryInterface");
        }
        return from_node(node.get());
    }

    Ref<ITrnKnobset> configuration_;
};

} // namespace knobset
