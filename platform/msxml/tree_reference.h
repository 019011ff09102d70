// A node object's hold on its tree. While a tree has holders it holds one reference on
// its document, so a node keeps both alive (also across a reload, which gives the
// document a new tree) with one count per tree instead of two references per object.
#pragma once

#include "tree.h"

#include "platform/unique_holder.h"

#include <memory>

namespace knobset::msxml {

namespace tree_holds {

// Tree::holds counts kHolder per holder, plus kCurrent while the tree is current.
constexpr std::uintptr_t kCurrent = 1;
constexpr std::uintptr_t kHolder = 2;

constexpr std::uintptr_t holders(std::uintptr_t holds) {
    return holds / kHolder;
}

// The first holder's and the last holder's share of the work, out of line.
void first_taken(Tree& tree) noexcept;
void last_given_back(Tree& tree, IXMLDOMDocument2* owner, std::uintptr_t before) noexcept;

} // namespace tree_holds

// Inline: every node object handed out takes and gives back one hold.
struct ReleaseTreeHold {
    void operator()(Tree* tree) const noexcept {
        IXMLDOMDocument2* const owner = tree->owner; // read first: after the count, tree may go
        const auto before = tree->holds.fetch_sub(tree_holds::kHolder, std::memory_order_acq_rel);
        if (tree_holds::holders(before) == 1) {
            tree_holds::last_given_back(*tree, owner, before);
        }
    }
};

class TreeReference
    : public platform::UniqueHolder<platform::NullablePolicy<Tree*, ReleaseTreeHold>> {
public:
    // The caller holds the tree already: through a node object of it, or as its document.
    explicit TreeReference(Tree& tree) noexcept : UniqueHolder(&tree) {
        if (tree_holds::holders(
                tree.holds.fetch_add(tree_holds::kHolder, std::memory_order_relaxed)) == 0) {
            tree_holds::first_taken(tree);
        }
    }
};

// Makes tree the current tree of owner.
void install_tree(Tree& tree, IXMLDOMDocument2* owner) noexcept;

// The document lets its tree go: freed now when no node holds it, else by its last holder.
void retire_tree(std::shared_ptr<Tree> tree) noexcept;

} // namespace knobset::msxml
