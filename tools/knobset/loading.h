// What show and get share: a document file handed to a new configuration object through
// the host library, as a host that loads its own DOM hands it over, with something
// loaded from it; and the server's sections read out as the listings show them.
#pragma once

#include "arguments.h"
#include "knobset/host.h"
#include "listing.h"

#include <string>

namespace knobset::tool {

// Throws Failure: exit_trouble when the file cannot be read or loaded or the server
// refuses it; exit_findings, saying why, when nothing is loaded.
knobset::Configuration load_configuration(const std::string& file, const Arguments& arguments);

tool::Section read_section(const knobset::Section& section);
Listing read_listing(const knobset::Configuration& configuration);

} // namespace knobset::tool
