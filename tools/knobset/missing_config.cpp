#include "missing_config.h"

#include "dom.h"

namespace knobset::tool {
namespace {

std::string found(IXMLDOMNode* element) {
    const std::string uri = to_utf8(namespace_of(element));
    return " (found " + to_utf8(node_name(element)) +
           (uri.empty() ? " in no namespace)" : " in namespace " + uri + ")");
}

} // namespace

std::string no_config(WideView uri) {
    return "no plugin:config element in namespace " + to_utf8(uri);
}

std::string config_found_elsewhere(IXMLDOMNode* node) {
    if (!node) {
        return {};
    }
    const Wide config = from_utf8("config");
    if (local_name(node) == config) {
        return found(node);
    }
    for (const auto& child : select(node, from_utf8("*"))) {
        if (local_name(child.get()) == config) {
            return found(child.get());
        }
    }
    return {};
}

} // namespace knobset::tool
