// Which nodes the DOM shows, and stepping among them without recursion.
#pragma once

#include "tree.h"

#include <string_view>

namespace knobset::msxml {

inline bool is_white_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

inline bool is_white_space(std::string_view text) {
    for (const char c : text) {
        if (!is_white_space(c)) {
            return false;
        }
    }
    return true;
}

// White-space-only text is no child in the DOM at the top level of a document, nor
// anywhere when the document was loaded without preserveWhiteSpace.
inline bool is_hidden(const Tree& tree, pugi::xml_node node) {
    return node.type() == pugi::node_pcdata && is_white_space(node.value()) &&
           (!tree.whitespace_nodes_kept || node.parent().type() == pugi::node_document);
}

// node, or the first node after it (or before it) among its siblings that is not hidden.
inline pugi::xml_node skip_hidden(const Tree& tree, pugi::xml_node node, bool forward) {
    while (node && is_hidden(tree, node)) {
        node = forward ? node.next_sibling() : node.previous_sibling();
    }
    return node;
}

inline pugi::xml_node visible_first_child(const Tree& tree, pugi::xml_node node) {
    return skip_hidden(tree, node.first_child(), true);
}

inline pugi::xml_node visible_last_child(const Tree& tree, pugi::xml_node node) {
    return skip_hidden(tree, node.last_child(), false);
}

inline pugi::xml_node visible_next_sibling(const Tree& tree, pugi::xml_node node) {
    return skip_hidden(tree, node.next_sibling(), true);
}

inline pugi::xml_node visible_previous_sibling(const Tree& tree, pugi::xml_node node) {
    return skip_hidden(tree, node.previous_sibling(), false);
}

} // namespace knobset::msxml
