#include "loading.h"

#include "document.h"
#include "dom.h"
#include "failure.h"
#include "missing_config.h"

namespace knobset::tool {
namespace {

constexpr char prog_id[] = "Knobset.TrnKnobset";

bool means_unregistered(HRESULT result) {
    return result == REGDB_E_CLASSNOTREG || result == CO_E_CLASSSTRING ||
           result == CO_E_DLLNOTFOUND || result == HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND) ||
           result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}

// The host library's failures to create or initialise the server, in the tool's words.
knobset::Configuration created_from(IXMLDOMNode* node) {
    try {
        return knobset::Configuration::from_node(node);
    } catch (const knobset::Error& error) {
        const std::string& method = error.method();
        if (method == "CLSIDFromProgID" ||
            (method == "CoCreateInstance" && means_unregistered(error.code()))) {
            throw Failure(exit_trouble, std::string("the server is not registered (") + prog_id +
                                            ": " + describe(error.code()) +
                                            "); run `knobset register`");
        }
        if (method == "CoCreateInstance") {
            throw Failure(exit_trouble,
                          std::string("cannot create ") + prog_id + ": " + describe(error.code()));
        }
        if (method == "ITrnKnobset_i::Initialize") {
            throw Failure(exit_trouble,
                          "the server refused the configuration: " + describe(error.code()));
        }
        throw;
    }
}

Wide wide(const std::u16string& text) {
    return from_u16string(text);
}

} // namespace

knobset::Configuration load_configuration(const std::string& file, const Arguments& arguments) {
    const LoadedDocument loaded = load_well_formed(file, arguments.namespace_uri);
    knobset::Configuration configuration = created_from(loaded.node.get());
    if (configuration.sections().size() != 0) {
        return configuration;
    }
    IXMLDOMNode* const node = loaded.node.get();
    const bool has_config = !select(node, from_utf8("plugin:config")).empty();
    throw Failure(exit_findings,
                  file + ": nothing is loaded: " +
                      (has_config ? std::string(no_named_section)
                                  : no_config(loaded.plugin_uri) + config_found_elsewhere(node)));
}

tool::Section read_section(const knobset::Section& section) {
    tool::Section read{wide(section.name_u16()), {}};
    for (const knobset::Param& param : section.params()) {
        read.params.push_back({wide(param.key_u16()), wide(param.value_u16())});
    }
    return read;
}

Listing read_listing(const knobset::Configuration& configuration) {
    Listing listing;
    for (const knobset::Section& section : configuration.sections()) {
        listing.push_back(read_section(section));
    }
    return listing;
}

} // namespace knobset::tool
