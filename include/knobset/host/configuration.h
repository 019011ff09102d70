// One plugin's configuration, read through the server: loaded from a file, from text or
// from a DOM node the host already has.
#pragma once

#include "items.h"
#include "platform/msxml.h"
#include "plugin_prefix.h"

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

    // Takes over a configuration object the host already holds, such as a proxy to one
    // another process loaded.
    static Configuration adopt(Ref<ITrnKnobset> configuration) {
        if (!configuration) {
            throw Error(E_POINTER, "Configuration::adopt", "no configuration object");
        }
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

    static Ref<IXMLDOMDocument2> new_document() {
        Ref<IXMLDOMDocument2> document;
        check(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IXMLDOMDocument2, document.put_void()),
              "CoCreateInstance(DOMDocument60)");
        check(document->put_async(VARIANT_FALSE), "IXMLDOMDocument::put_async");
        detail::set_property(document.get(), OLESTR("SelectionLanguage"), "XPath");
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

    static Configuration from_document(const Ref<IXMLDOMDocument2>& document, HRESULT result,
                                       VARIANT_BOOL loaded, const char* method,
                                       const LoadOptions& options) {
        if (FAILED(result) || loaded != VARIANT_TRUE) {
            throw parse_failure(document.get(), result, method);
        }
        return from_node(bind_plugin_prefix(document.get(), options).node.get());
    }

    Ref<ITrnKnobset> configuration_;
};

} // namespace knobset
