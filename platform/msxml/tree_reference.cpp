// Why the one count is sound:
//  - A hold is taken only by a caller that already holds the tree (a node object of it)
//    or its document (which hands out nodes of its current tree only). So a tree whose
//    holders are gone and whose document let it go can never be held again, and the
//    one that sees both gone frees it: exactly one of the last holder and the document,
//    since both read and change the same count.
//  - The first holder takes the document reference, the last gives it back. Between a
//    last holder's count and its Release, a new first holder can only come from a
//    caller that holds the document itself, so the document cannot go in that gap.
//  - A releasing holder reads what it needs before its count: after it, the tree may be
//    freed by another thread.
#include "tree_reference.h"

namespace knobset::msxml {

namespace tree_holds {

void first_taken(Tree& tree) noexcept {
    tree.owner->AddRef();
}

void last_given_back(Tree& tree, IXMLDOMDocument2* owner, std::uintptr_t before) noexcept {
    if ((before & kCurrent) == 0) {
        auto last = std::move(tree.retired_self);
    }
    owner->Release();
}

} // namespace tree_holds

using tree_holds::holders;
using tree_holds::kCurrent;

void install_tree(Tree& tree, IXMLDOMDocument2* owner) noexcept {
    tree.owner = owner;
    tree.holds.store(kCurrent, std::memory_order_release);
}

void retire_tree(std::shared_ptr<Tree> tree) noexcept {
    Tree& retiring = *tree;
    retiring.retired_self = std::move(tree);
    if (holders(retiring.holds.fetch_and(~kCurrent, std::memory_order_acq_rel)) == 0) {
        auto last = std::move(retiring.retired_self);
    }
}

} // namespace knobset::msxml
