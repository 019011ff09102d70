#include "document.h"

#include "document_file.h"
#include "document_type.h"
#include "dom.h"
#include "failure.h"

namespace knobset::tool {
namespace {

// A DOM that does not know the setting refuses it, which is no error here.
void offer_setting(IXMLDOMDocument2* document, const char* name, bool value) {
    const Bstr property(from_utf8(name));
    Variant setting;
    VARIANT* const put = setting.put();
    put->vt = VT_BOOL;
    put->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    document->setProperty(property.get(), setting.get());
}

Variant text(const Wide& value) {
    return Variant(Bstr(value));
}

// Set rather than left to each DOM's default. A DOM that does not know these properties
// (ours on Linux) reads no DTD and fetches nothing to begin with, so its refusal is not
// an error; and a DOM that takes them may still read a DTD (Wine's does), which is why
// the tool refuses a DTD itself before loading.
void refuse_document_types(IXMLDOMDocument2* document) {
    offer_setting(document, "ProhibitDTD", true);
    offer_setting(document, "ResolveExternals", false);
}

Ref<IXMLDOMDocument2> new_document() {
    Ref<IXMLDOMDocument2> document;
    const HRESULT created = CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER,
                                             uuidof<IXMLDOMDocument2>(), document.put_void());
    if (FAILED(created)) {
        throw Failure(exit_trouble, "cannot create an XML DOM document: " + describe(created));
    }
    check_dom(document->put_async(VARIANT_FALSE), "switch to synchronous loading");
    const Bstr language(from_utf8("SelectionLanguage"));
    check_dom(document->setProperty(language.get(), text(from_utf8("XPath")).get()),
              "take a setting");
    refuse_document_types(document.get());
    return document;
}

// A load that failed for want of the file's bytes rather than for what they say:
// Win32 errors and those of the URL monikers that fetch the file.
bool is_read_failure(HRESULT code) {
    return HRESULT_FACILITY(code) == FACILITY_WIN32 || HRESULT_FACILITY(code) == FACILITY_INTERNET;
}

ParseProblem parse_problem(IXMLDOMDocument2* document, const std::string& path) {
    ParseProblem problem{0, 0, "not well-formed XML", "the document could not be loaded"};
    Ref<IXMLDOMParseError> error;
    if (FAILED(document->get_parseError(error.put())) || !error) {
        return problem;
    }
    error->get_line(&problem.line);
    error->get_linepos(&problem.column);
    Bstr reason;
    const bool has_reason = SUCCEEDED(error->get_reason(reason.put())) && !reason.view().empty();
    if (has_reason) {
        WideView text = reason.view();
        while (!text.empty() &&
               (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
            text.remove_suffix(1);
        }
        problem.reason = to_utf8(text);
    }
    LONG code = 0;
    if (SUCCEEDED(error->get_errorCode(&code)) && is_read_failure(code)) {
        throw_unreadable(path, code, has_reason ? problem.reason : std::string());
    }
    return problem;
}

// The plugin prefix bound as the document writes it, in the tool's words when it cannot be
// (a namespace URI holding both kinds of quote cannot be written into the selection).
PluginBinding bound_plugin_prefix(IXMLDOMDocument2* document,
                                  const std::optional<std::string>& namespace_uri,
                                  const std::string& path) {
    try {
        return bind_plugin_prefix(document, {namespace_uri});
    } catch (const knobset::Error& error) {
        throw Failure(exit_trouble, path + ": " + error.description());
    }
}

} // namespace

std::string ParseProblem::place(const std::string& file) const {
    return line > 0 ? file + ":" + std::to_string(line) + ":" + std::to_string(column) : file;
}

LoadedDocument load_document(const std::string& path,
                             const std::optional<std::string>& namespace_uri) {
    const DocumentFile file(path);
    LoadedDocument loaded{new_document(), std::nullopt, {}, {}};
    if (const auto at = document_type_declaration(file.bytes())) {
        loaded.problem = ParseProblem{at->line, at->column, "DTD prohibited",
                                      "entities and attribute defaults from a DTD differ "
                                      "between XML DOMs"};
        return loaded;
    }
    const Variant source = text(from_utf8(path));
    VARIANT_BOOL success = VARIANT_FALSE;
    const HRESULT result = loaded.document->load(source.get(), &success);
    if (FAILED(result) || success != VARIANT_TRUE) {
        loaded.problem = parse_problem(loaded.document.get(), path);
        return loaded;
    }
    PluginBinding bound = bound_plugin_prefix(loaded.document.get(), namespace_uri, path);
    loaded.plugin_uri = from_utf8(bound.plugin_namespace);
    loaded.node = std::move(bound.node);
    return loaded;
}

LoadedDocument load_well_formed(const std::string& path,
                                const std::optional<std::string>& namespace_uri) {
    LoadedDocument loaded = load_document(path, namespace_uri);
    if (loaded.problem) {
        throw Failure(exit_trouble, loaded.problem->place(path) + ": " + loaded.problem->summary +
                                        ": " + loaded.problem->reason);
    }
    return loaded;
}

} // namespace knobset::tool
