// The configuration file's text, read with the file API (any path length) and decoded,
// so that the DOM is handed text rather than a path it may not open.
#pragma once

#include "logging/text_builder.h"

namespace Jotter {

struct ConfigurationText {
    enum class Status {
        Text,       // text holds the document, its XML declaration left out
        Undecoded,  // an encoding this reader does not decode: the DOM reads the file itself
        Busy,       // another process holds the file: a later read may succeed
        Unreadable, // error holds the system's reason
    };
    Status status = Status::Unreadable;
    WideString text;
    DWORD error = 0;
};

ConfigurationText ReadConfigurationText(const WideString& fileName);

// The text of a document's bytes: UTF-8 (with or without a byte-order mark), UTF-16 of
// either order, or ISO-8859-1 and US-ASCII by declaration. Status Text or Undecoded.
ConfigurationText DecodeConfiguration(std::string_view bytes);

} // namespace Jotter
