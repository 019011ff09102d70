// What the configuration benchmarks share: the generated configuration text, and a read
// of every section and param by position through the interfaces.
#pragma once

#include "Knobset.h"
#include "platform/com_ptr.h"

#include <string>

namespace bench {

inline constexpr const char* kPluginNamespace = "urn:knobset:plugin";

// The key and the value of a param of the generated text.
inline std::string GeneratedKey(int param) {
    return "key" + std::to_string(param);
}
inline std::string GeneratedValue(int section, int param) {
    return "value " + std::to_string(section) + "." + std::to_string(param);
}

// Where the generated plugin:config element stands.
enum class ConfigPlacement {
    document_root,
    inside_plugin, // the only child of a plugin:plugin root element
};

// sections sections named "section<s>", each of params params.
inline std::string GeneratedConfiguration(int sections, int params, ConfigPlacement placement) {
    const bool inside = placement == ConfigPlacement::inside_plugin;
    std::string xml = std::string("<?xml version=\"1.0\"?>\n<plugin:") +
                      (inside ? "plugin" : "config") + " xmlns:plugin=\"" + kPluginNamespace +
                      "\">\n" + (inside ? "<plugin:config>\n" : "");
    for (int s = 0; s < sections; ++s) {
        xml += "<plugin:section name=\"section" + std::to_string(s) + "\">\n";
        for (int p = 0; p < params; ++p) {
            xml += "<plugin:param key=\"" + GeneratedKey(p) + "\">" + GeneratedValue(s, p) +
                   "</plugin:param>\n";
        }
        xml += "</plugin:section>\n";
    }
    return xml + "</plugin:config>\n" + (inside ? "</plugin:plugin>\n" : "");
}

// A position for get_Item; VT_I4 holds nothing to clear.
inline VARIANT Position(LONG position) {
    VARIANT index;
    index.vt = VT_I4;
    index.lVal = position;
    return index;
}

// visit(item) for every item of a collection, by position.
template <class Item, class Collection, class Visit>
void ForEachByPosition(Collection* collection, Visit&& visit) {
    LONG count = 0;
    collection->get_Count(&count);
    for (LONG at = 0; at < count; ++at) {
        knobset::platform::ComPtr<Item> item;
        collection->get_Item(Position(at), item.Put());
        visit(item.Get());
    }
}

// Every section and each of its params, as a reader that trusts the server reads them:
// visit_section(section), then visit_param(param) for its params.
template <class VisitSection, class VisitParam>
void ReadEverything(ITrnKnobset* configuration, VisitSection&& visit_section,
                    VisitParam&& visit_param) {
    knobset::platform::ComPtr<ITrnKnobsetSections> sections;
    configuration->get_Sections(sections.Put());
    ForEachByPosition<ITrnKnobsetSection>(sections.Get(), [&](ITrnKnobsetSection* section) {
        visit_section(section);
        knobset::platform::ComPtr<ITrnKnobsetParams> params;
        section->get_Params(params.Put());
        ForEachByPosition<ITrnKnobsetParam>(params.Get(), visit_param);
    });
}

} // namespace bench
