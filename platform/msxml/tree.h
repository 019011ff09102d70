// A parsed document: the pugixml tree that every node object of one load shares.
#pragma once

#include "platform/automation.h"
#include "platform/msxml.h"

#include <pugixml.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace knobset::msxml {

struct Tree {
    pugi::xml_document xml;
    // preserveWhiteSpace as it was at load: without it, white-space-only text nodes
    // are not children of their elements (they still separate words in text).
    bool whitespace_nodes_kept = false;
    // Whether any element has an xml:space attribute; without one, text needs no
    // look at its ancestors.
    bool space_declared = false;

    // Kept by tree_reference.cpp: twice the node objects that hold the tree, plus one
    // while it is its document's current tree.
    std::atomic<std::uintptr_t> holds{0};
    IXMLDOMDocument2* owner = nullptr;
    std::shared_ptr<Tree> retired_self; // the tree's owner once its document let it go
};

// What IXMLDOMParseError reports about the last load; code 0 after a good one.
struct ParseFailure {
    HRESULT code = S_OK;
    std::u16string reason;
    std::u16string url;
    std::u16string source_text;
    LONG line = 0;
    LONG line_position = 0;
    LONG file_position = 0;
};

// A node of a tree, or one attribute of an element (then node is its element). It owns
// nothing: the object that holds it keeps the tree alive (tree_reference.h).
struct NodeHandle {
    Tree* tree = nullptr;
    pugi::xml_node node;
    pugi::xml_attribute attribute;
};

// Parses a document held as UTF-8; null with the failure filled in when it is not
// well formed.
std::shared_ptr<Tree> parse_document(std::string_view text, bool preserve_white_space,
                                     ParseFailure& failure);
// The same for a document held as UTF-16, with the same outcome.
std::shared_ptr<Tree> parse_document(std::u16string_view units, bool preserve_white_space,
                                     ParseFailure& failure);

} // namespace knobset::msxml
