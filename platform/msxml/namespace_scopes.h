// The prefixes in scope while the parser's checks walk a tree in document order, so
// that names with an unbound prefix are refused and attributes are compared by namespace
// URI and local name, as a namespace-aware parser does. Lookups cost the same at any depth.
#pragma once

#include "qualified_name.h"

#include <pugixml.hpp>

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace knobset::msxml {

// What is wrong with a qualified name.
struct NameFault {
    NameForm form;           // qualified when the prefix is the fault
    std::string_view prefix; // the prefix no declaration in scope binds
};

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

    // What is wrong with a name (of an element whose scope is entered, or one of its
    // attributes other than a declaration): its form, or a prefix that no declaration in
    // scope binds; xml is bound by definition, xmlns only declares. Names are short:
    // walked inline, not through library calls.
    std::optional<NameFault> name_fault(const char* name) {
        // Documents use few prefixes, bound near the top: most names repeat the last.
        const char* colon = colon_after_last_bound(name);
        const bool bound = colon != nullptr;
        if (!bound) {
            colon = name;
            while (*colon && *colon != ':') {
                ++colon;
            }
            if (!*colon) {
                return std::nullopt;
            }
        }
        if (const auto form = form_after_colon(name, colon); form != NameForm::qualified) {
            return NameFault{form, {}};
        }
        if (bound) {
            return std::nullopt;
        }
        return bound_or_not(std::string_view(name, static_cast<std::size_t>(colon - name)));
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
    // The colon after name's prefix when that is the last prefix found bound, else null.
    const char* colon_after_last_bound(const char* name) const {
        if (last_bound_.empty()) {
            return nullptr;
        }
        for (const char byte : last_bound_) {
            if (*name++ != byte) {
                return nullptr; // at the latest, at the name's end
            }
        }
        return *name == ':' ? name : nullptr;
    }
    // Looks prefix up: null when bound (and remembered as the last bound), else the fault.
    std::optional<NameFault> bound_or_not(std::string_view prefix);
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
