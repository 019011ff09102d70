// Small readers over the XML DOM's nodes, as the tool uses them.
#pragma once

#include "com_holders.h"
#include "platform/msxml.h"

#include <optional>
#include <string>
#include <vector>

namespace knobset::tool {

// Throws Failure (exit_trouble) when result is a failure: "the XML DOM failed to WHAT".
void check_dom(HRESULT result, const char* what);

// The root element; null when the document has none.
Ref<IXMLDOMNode> root_element(IXMLDOMDocument2* document);

// The node a host hands over: the document when its root element is the plugin:config,
// else the root element (a host file that holds the configuration inside).
Ref<IXMLDOMNode> configuration_node(IXMLDOMDocument2* document);

// Every DOM failure below throws Failure (exit_trouble).
std::vector<Ref<IXMLDOMNode>> select(IXMLDOMNode* node, WideView pattern);
std::optional<Wide> attribute(IXMLDOMNode* node, WideView name);
std::vector<Wide> attribute_names(IXMLDOMNode* node);
Wide node_name(IXMLDOMNode* node);
Wide namespace_of(IXMLDOMNode* node);
Wide local_name(IXMLDOMNode* node);

} // namespace knobset::tool
