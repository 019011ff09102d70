// A node object's hold on its tree. While a tree has holders it holds one reference on
// its document, so a node keeps both alive (also across a reload, which gives the
// document a new tree) with one count per tree instead of two references per object.
#pragma once

#include "tree.h"

#include "platform/unique_holder.h"

#include <memory>

namespace knobset::msxml {

struct ReleaseTreeHold {
    void operator()(Tree* tree) const noexcept;
};

class TreeReference
    : public platform::UniqueHolder<platform::NullablePolicy<Tree*, ReleaseTreeHold>> {
public:
    // The caller holds the tree already: through a node object of it, or as its document.
    explicit TreeReference(Tree& tree) noexcept;
};

// Makes tree the current tree of owner.
void install_tree(Tree& tree, IXMLDOMDocument2* owner) noexcept;

// The document lets its tree go: freed now when no node holds it, else by its last holder.
void retire_tree(std::shared_ptr<Tree> tree) noexcept;

} // namespace knobset::msxml
