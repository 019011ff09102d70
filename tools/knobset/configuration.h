// The server's configuration object, created as a host creates it and read back.
#pragma once

#include "Knobset.h"
#include "com_holders.h"
#include "listing.h"
#include "platform/msxml.h"

#include <optional>

namespace knobset::tool {

class Configuration {
public:
    // Creates "Knobset.TrnKnobset" and initialises it with node. Throws Failure
    // (exit_trouble): unregistered server (with the hint to register it), a server that
    // cannot be created, or a node it refuses.
    explicit Configuration(IXMLDOMNode* node);

    // True when the server loaded no section.
    bool empty() const;
    Listing listing() const;
    // Looked up by name through the server; nullopt when it finds nothing.
    std::optional<Section> section(WideView name) const;
    std::optional<Wide> value(WideView section, WideView key) const;

private:
    Ref<ITrnKnobsetSections> sections() const;
    Ref<ITrnKnobsetSection> find_section(WideView name) const;

    Ref<ITrnKnobset> configuration_;
};

} // namespace knobset::tool
