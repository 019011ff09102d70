// What show and get share: a document file handed to a new configuration object, as a
// host hands it over, with something loaded from it.
#pragma once

#include "arguments.h"
#include "configuration.h"

#include <string>

namespace knobset::tool {

// Throws Failure: exit_trouble when the file cannot be read or loaded or the server
// refuses it; exit_findings, saying why, when nothing is loaded.
Configuration load_configuration(const std::string& file, const Arguments& arguments);

} // namespace knobset::tool
