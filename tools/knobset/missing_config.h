// Why a document loads nothing, in the words show, get and check share.
#pragma once

#include "platform/msxml.h"
#include "utf8.h"

#include <string>

namespace knobset::tool {

// "no plugin:config element in namespace URI".
std::string no_config(WideView uri);

// " (found NAME in namespace OTHER)" when node, or a child element of it, has the local
// name config in a namespace that the prefix plugin does not select; else empty.
std::string config_found_elsewhere(IXMLDOMNode* node);

// The reason a single plugin:config loads nothing.
inline constexpr char no_named_section[] = "the plugin:config holds no section with a name";

} // namespace knobset::tool
