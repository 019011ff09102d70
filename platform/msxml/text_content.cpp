// What the system's DOM gives for text (measured against MSXML 6 and 3 under Wine):
//
// With preserveWhiteSpace the text of every text and CDATA node is concatenated as it
// stands. Without it (the default):
//  - white space (space, tab, CR, LF) at the start and at the end of the whole result
//    is dropped:                         "<p>  a  b  </p>"          gives "a  b"
//  - white space inside a text node stays as it is: "a  <x/>  b"  gives "a    b"
//  - a text node of white space only counts as one space between words, and several
//    in a row (with only markup between them) count as one:
//                                        "a<x/>\n\t<y/>b"           gives "a b"
//                                        "a<x> </x><y> </y>b"       gives "a b"
//  - CDATA sections and text under xml:space="preserve" are kept whole, also at the
//    ends:                               "<p> <![CDATA[ c ]]> </p>" gives " c "
//  - comments and processing instructions add nothing: "a<!--c-->b" gives "ab"
// White-space-only text that the load dropped (loaded without preserveWhiteSpace)
// counts as one space even when preserveWhiteSpace has been switched on since.
#include "text_content.h"

#include "tree_walk.h"

namespace knobset::msxml {
namespace {

bool declares_preserve(const Tree& tree, pugi::xml_node element) {
    return tree.space_declared &&
           std::string_view(element.attribute("xml:space").value()) == "preserve";
}

bool preserve_in_scope(const Tree& tree, pugi::xml_node node) {
    if (!tree.space_declared) {
        return false;
    }
    for (; node; node = node.parent()) {
        if (node.type() == pugi::node_element && declares_preserve(tree, node)) {
            return true;
        }
    }
    return false;
}

// Collects the pieces; a text of one piece stays a view into the tree, so the common
// element with a single text child copies nothing.
class TextBuilder {
public:
    TextBuilder(bool normalise, bool dropped_whitespace_nodes, std::string& storage)
        : normalise_(normalise), dropped_whitespace_nodes_(dropped_whitespace_nodes),
          storage_(storage) {}

    void add(pugi::xml_node node, bool in_preserve_scope) {
        const std::string_view value(node.value());
        const bool verbatim = node.type() == pugi::node_cdata || in_preserve_scope;
        const bool blank = !verbatim && is_white_space(value);
        if (!normalise_) {
            append(blank && dropped_whitespace_nodes_ ? std::string_view(" ") : value);
        } else if (verbatim) {
            add_piece(value);
            kept_ = size();
        } else if (blank) {
            separator_pending_ = started_;
        } else {
            add_piece(started_ ? value : value.substr(leading_white_space(value)));
        }
    }

    std::string_view finish() const {
        const std::string_view text = current();
        auto end = text.size();
        if (normalise_) {
            while (end > kept_ && is_white_space(text[end - 1])) {
                --end;
            }
        }
        return text.substr(0, end);
    }

private:
    static std::size_t leading_white_space(std::string_view value) {
        std::size_t count = 0;
        while (count < value.size() && is_white_space(value[count])) {
            ++count;
        }
        return count;
    }

    std::string_view current() const { return copied_ ? std::string_view(storage_) : single_; }
    std::size_t size() const { return current().size(); }

    void append(std::string_view piece) {
        if (!copied_) {
            if (single_.empty()) {
                single_ = piece;
                return;
            }
            storage_.assign(single_);
            copied_ = true;
        }
        storage_ += piece;
    }

    void add_piece(std::string_view value) {
        if (separator_pending_) {
            append(" ");
        }
        append(value);
        started_ = true;
        separator_pending_ = false;
    }

    bool normalise_;
    bool dropped_whitespace_nodes_;
    std::string& storage_;
    std::string_view single_;
    bool copied_ = false;
    bool started_ = false;
    bool separator_pending_ = false;
    std::size_t kept_ = 0; // the end of the last verbatim piece: trimming stops there
};

bool carries_text(pugi::xml_node node, pugi::xml_node_type type) {
    return (type == pugi::node_pcdata || type == pugi::node_cdata) &&
           node.parent().type() != pugi::node_document;
}

bool carries_text(pugi::xml_node node) {
    return carries_text(node, node.type());
}

// What TextBuilder makes of one text node alone, without building: the value itself,
// or with its white space trimmed at both ends.
std::string_view lone_text(std::string_view value, bool normalise, bool verbatim,
                           bool dropped_whitespace_nodes) {
    if (verbatim) {
        return value;
    }
    if (!normalise) {
        return dropped_whitespace_nodes && is_white_space(value) ? std::string_view(" ") : value;
    }
    std::size_t begin = 0;
    auto end = value.size();
    while (begin < end && is_white_space(value[begin])) {
        ++begin;
    }
    while (end > begin && is_white_space(value[end - 1])) {
        --end;
    }
    return value.substr(begin, end - begin);
}

} // namespace

std::string_view text_content(const Tree& tree, pugi::xml_node node, bool preserve_white_space,
                              std::string& storage) {
    const auto type = node.type();
    switch (type) {
    case pugi::node_comment:
    case pugi::node_pi:
        return node.value();
    case pugi::node_declaration:
        return {};
    default:
        break;
    }
    TextBuilder builder(!preserve_white_space, !tree.whitespace_nodes_kept, storage);
    if (carries_text(node, type)) {
        builder.add(node, preserve_in_scope(tree, node.parent()));
        return builder.finish();
    }
    const bool element = type == pugi::node_element;
    const bool preserved = element && preserve_in_scope(tree, node);
    // The common element of one text child: that child's text, with no walk.
    const auto first = node.first_child();
    if (element && first && first.type() == pugi::node_pcdata && !first.next_sibling()) {
        return lone_text(first.value(), !preserve_white_space, preserved,
                         !tree.whitespace_nodes_kept);
    }
    // The walk is a loop. Preservation, once declared, holds for the whole subtree, so
    // the depth at which it began is all that needs keeping.
    std::size_t depth = 0;
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::size_t preserved_from = preserved ? 0 : none;
    for (auto current = first; current;) {
        if (carries_text(current)) {
            builder.add(current, preserved_from != none);
        }
        if (current.type() == pugi::node_element && current.first_child()) {
            ++depth;
            if (preserved_from == none && declares_preserve(tree, current)) {
                preserved_from = depth;
            }
            current = current.first_child();
            continue;
        }
        while (current != node && !current.next_sibling()) {
            current = current.parent();
            if (current != node) {
                if (preserved_from == depth) {
                    preserved_from = none;
                }
                --depth;
            }
        }
        current = current == node ? pugi::xml_node() : current.next_sibling();
    }
    return builder.finish();
}

} // namespace knobset::msxml
