#include "loading.h"

#include "document.h"
#include "dom.h"
#include "failure.h"
#include "missing_config.h"

namespace knobset::tool {

Configuration load_configuration(const std::string& file, const Arguments& arguments) {
    const LoadedDocument loaded = load_well_formed(file, arguments.namespace_uri);
    const Ref<IXMLDOMNode> node = configuration_node(loaded.document.get());
    Configuration configuration(node.get());
    if (!configuration.empty()) {
        return configuration;
    }
    const bool has_config = node && !select(node.get(), from_utf8("plugin:config")).empty();
    throw Failure(exit_findings, file + ": nothing is loaded: " +
                                     (has_config ? std::string(no_named_section)
                                                 : no_config(loaded.plugin_uri) +
                                                       config_found_elsewhere(node.get())));
}

} // namespace knobset::tool
