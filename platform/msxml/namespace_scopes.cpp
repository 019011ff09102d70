#include "namespace_scopes.h"

#include <algorithm>

namespace knobset::msxml {
namespace {

constexpr std::string_view declaration_prefix = "xmlns:";

} // namespace

void NamespaceScopes::enter(pugi::xml_node element, int depth) {
    scopes_.push_back(Scope{depth, declared_.size()});
    for (auto attribute = element.first_attribute(); attribute;
         attribute = attribute.next_attribute()) {
        const std::string_view name(attribute.name());
        if (name.substr(0, declaration_prefix.size()) == declaration_prefix) {
            const auto prefix = name.substr(declaration_prefix.size());
            bindings_[prefix].push_back(attribute.value());
            declared_.push_back(prefix);
        }
    }
}

void NamespaceScopes::leave() {
    const auto start = scopes_.back().start;
    scopes_.pop_back();
    for (auto i = start; i < declared_.size(); ++i) {
        const auto binding = bindings_.find(declared_[i]);
        binding->second.pop_back();
        if (binding->second.empty()) {
            bindings_.erase(binding);
        }
    }
    declared_.resize(start);
    last_bound_ = {};
}

std::string_view NamespaceScopes::uri(std::string_view prefix) const {
    if (prefix == "xml") {
        return xml_namespace_uri;
    }
    const auto binding = bindings_.find(prefix);
    return binding == bindings_.end() ? std::string_view() : binding->second.back();
}

std::optional<NameFault> NamespaceScopes::bound_or_not(std::string_view prefix) {
    if (prefix == "xml" || bindings_.contains(prefix)) {
        last_bound_ = prefix;
        return std::nullopt;
    }
    return NameFault{NameForm::qualified, prefix};
}

bool NamespaceScopes::has_duplicate_by_namespace(std::span<const std::string_view> names) {
    names_.clear();
    for (const auto name : names) {
        const auto colon = name.find(':');
        if (colon == std::string_view::npos || name.substr(0, colon) == "xmlns") {
            continue; // no namespace, or a declaration (compared by name already)
        }
        const auto namespace_uri = uri(name.substr(0, colon));
        if (!namespace_uri.empty()) {
            names_.emplace_back(namespace_uri, name.substr(colon + 1));
        }
    }
    std::sort(names_.begin(), names_.end());
    return std::adjacent_find(names_.begin(), names_.end()) != names_.end();
}

} // namespace knobset::msxml
