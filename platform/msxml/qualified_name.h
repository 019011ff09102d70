// What a namespace-aware parser holds names and declarations to: a name is a local name,
// or a prefix, one colon and a local name; the prefixes xml and xmlns and their namespaces
// are reserved, and a prefix, once declared, cannot be undeclared.
#pragma once

#include <string_view>

namespace knobset::msxml {

inline constexpr std::string_view xml_namespace_uri = "http://www.w3.org/XML/1998/namespace";
inline constexpr std::string_view xmlns_namespace_uri = "http://www.w3.org/2000/xmlns/";

enum class NameForm {
    qualified,
    colon_at_an_end,     // ":a", "a:"
    second_colon,        // "a:b:c"
    invalid_local_start, // "a:1b": the parser checked only the start of the whole name
};

// The form of name, whose first colon is at colon. Names are short: walked inline, one
// comparison a byte, as letters, '_' and the bytes of other characters all sort after ':'.
// What sorts up to it in a name is the end, a colon, a digit, '-' or '.', and a local
// name cannot start with any of them.
inline NameForm form_after_colon(const char* name, const char* colon) {
    const auto* local = reinterpret_cast<const unsigned char*>(colon + 1);
    if (colon == name || !*local) {
        return NameForm::colon_at_an_end;
    }
    if (*local <= ':') {
        return *local == ':' ? NameForm::second_colon : NameForm::invalid_local_start;
    }
    for (++local;; ++local) {
        while (*local > ':') {
            ++local;
        }
        if (!*local) {
            return NameForm::qualified;
        }
        if (*local == ':') {
            return NameForm::second_colon;
        }
    }
}

enum class BindingFault {
    none,
    declares_xmlns,      // xmlns:xmlns="..."
    rebinds_xml,         // xmlns:xml="other"
    undeclares,          // xmlns:p=""
    binds_xml_namespace, // xmlns:q="http://www.w3.org/XML/1998/namespace"
    binds_xmlns_namespace,
};

// What is wrong with an xmlns:prefix declaration of uri.
inline BindingFault binding_fault(std::string_view prefix, std::string_view uri) {
    if (prefix == "xmlns") {
        return BindingFault::declares_xmlns;
    }
    if (prefix == "xml") {
        return uri == xml_namespace_uri ? BindingFault::none : BindingFault::rebinds_xml;
    }
    if (uri.empty()) {
        return BindingFault::undeclares;
    }
    if (uri == xml_namespace_uri) {
        return BindingFault::binds_xml_namespace;
    }
    return uri == xmlns_namespace_uri ? BindingFault::binds_xmlns_namespace : BindingFault::none;
}

} // namespace knobset::msxml
