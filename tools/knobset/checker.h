// What the loader would silently skip or get wrong in a document: findings in document
// order, each placed by its element's path.
#pragma once

#include "platform/msxml.h"
#include "utf8.h"

#include <string>
#include <vector>

namespace knobset::tool {

struct Finding {
    std::string path; // "/plugin:config/plugin:section[2]"
    std::string message;
};

// plugin_uri: the namespace the prefix plugin selects in the document.
std::vector<Finding> check_document(IXMLDOMDocument2* document, WideView plugin_uri);

} // namespace knobset::tool
