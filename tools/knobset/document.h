// A document file loaded into the XML DOM as the tool loads it: read first, refused
// with its DTD, and the prefix plugin bound for selection.
#pragma once

#include "com_holders.h"
#include "platform/msxml.h"

#include <optional>
#include <string>

namespace knobset::tool {

// What the prefix plugin stands for when the document does not declare it.
inline constexpr char plugin_namespace[] = "urn:knobset:plugin";

struct ParseProblem {
    LONG line; // 0 when the DOM does not tell
    LONG column;
    std::string summary; // "not well-formed XML", "DTD prohibited"
    std::string reason;

    // "FILE:LINE:COLUMN" where the DOM gave a position, else "FILE".
    std::string place(const std::string& file) const;
};

struct LoadedDocument {
    Ref<IXMLDOMDocument2> document;
    std::optional<ParseProblem> problem; // set when the document cannot be loaded
    Wide plugin_uri;                     // what the prefix plugin selects
};

// Loads the file with the prefix plugin bound for selection: to namespace_uri when set,
// else to what the document writes it as, the way the older DOM classes select a prefix:
// the namespace of the first element written plugin:config (the root element, or a
// child of it in a host's file), else plugin_namespace. Throws Failure (exit_trouble)
// when the file cannot be read or the DOM cannot be created.
LoadedDocument load_document(const std::string& path,
                             const std::optional<std::string>& namespace_uri);

// Throws Failure unless the document loaded.
LoadedDocument load_well_formed(const std::string& path,
                                const std::optional<std::string>& namespace_uri);

} // namespace knobset::tool
