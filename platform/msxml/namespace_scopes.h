// The prefixes in scope while the parser's checks walk a tree in document order, so
// that names with an unbound prefix are refused and attributes are compared by namespace
// URI and local name, as a namespace-aware parser does. Lookups cost the same at any depth.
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

    // Whether prefix (of an element whose scope is entered, or of one of its attributes)
    // is bound: by a declaration in scope, or by definition (xml and xmlns).
    bool is_bound(std::string_view prefix) {
        // Documents use few prefixes, bound near the top: most names repeat the last.
        if (prefix == last_bound_ && !prefix.empty()) {
            return true;
        }
        if (prefix == "xml" || prefix == "xmlns" || bindings_.contains(prefix)) {
            last_bound_ = prefix;
            return true;
        }
        return false;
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
    // A prefix found bound, while no scope has closed since (entering one only binds).
    std::string_view last_bound_;
    // (URI, local name) of the element being checked.
    std::vector<std::pair<std::string_view, std::string_view>> names_;
};

} // namespace knobset::msxml
