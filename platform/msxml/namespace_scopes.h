// The prefixes in scope while the parser's checks walk a tree in document order, so
// that attributes can be compared by namespace URI and local name as a namespace-aware
// parser compares them. Lookups cost the same at any depth.
#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace knobset::msxml {

class NamespaceScopes {
public:
    // Opens the scope of element, at depth in the tree, with its xmlns:prefix
    // declarations (an element that has none needs no scope); values must stay put until
    // the scope is closed.
    void enter(pugi::xml_node element, int depth);
    // Closes the scopes of the elements at depth or deeper: the walk has left them.
    void leave_to(int depth) {
        while (!scopes_.empty() && scopes_.back().depth >= depth) {
            leave();
        }
    }

    // Whether two of the attribute names (of an element whose scope is entered) share a
    // namespace URI and a local name.
    bool has_duplicate_by_namespace(std::span<const std::string_view> names);

private:
    struct Scope {
        int depth;
        std::size_t start; // where its declarations begin in declared_
    };

    // Closes the scope opened last.
    void leave();
    // The URI bound to prefix, empty when none is.
    std::string_view uri(std::string_view prefix) const;

    // Per prefix, the URIs the open elements bind it to, innermost last.
    std::unordered_map<std::string_view, std::vector<std::string_view>> bindings_;
    // The prefixes the open elements declare.
    std::vector<std::string_view> declared_;
    std::vector<Scope> scopes_;
    // (URI, local name) of the element being checked.
    std::vector<std::pair<std::string_view, std::string_view>> names_;
};

} // namespace knobset::msxml
