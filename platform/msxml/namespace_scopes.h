// The prefixes in scope while the parser's checks walk a tree in document order, so
// that attributes can be compared by namespace URI and local name as a namespace-aware
// parser compares them. Lookups cost the same at any depth.
#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace knobset::msxml {

class NamespaceScopes {
public:
    // Opens element's scope with its xmlns:prefix declarations; values must stay put
    // until leave.
    void enter(pugi::xml_node element);
    // Closes the scope opened last.
    void leave();

    // Whether two of element's attributes (its scope entered) share a namespace URI and
    // a local name.
    bool has_duplicate_by_namespace(pugi::xml_node element);

private:
    // The URI bound to prefix, empty when none is.
    std::string_view uri(std::string_view prefix) const;

    // Per prefix, the URIs the open elements bind it to, innermost last.
    std::unordered_map<std::string_view, std::vector<std::string_view>> bindings_;
    // The prefixes the open elements declare, and where each element's own begin.
    std::vector<std::string_view> declared_;
    std::vector<std::size_t> scope_starts_;
    // (URI, local name) of the element being checked.
    std::vector<std::pair<std::string_view, std::string_view>> names_;
};

} // namespace knobset::msxml
