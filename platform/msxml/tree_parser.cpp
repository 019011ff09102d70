// Parsing with pugixml (as a fragment, so that text around the document element is
// kept and can be refused), then the checks pugixml leaves out: one document element,
// nothing but white space, comments and processing instructions around it, unique
// attribute names (also by namespace), qualified names whose prefixes a declaration in
// scope binds, declarations that bind no reserved prefix or namespace, valid characters
// and references. pugixml parses, and walks the tree for the checks, in loops: deep
// nesting cannot exhaust the stack.
#include "tree.h"

#include "document_source.h"
#include "namespace_scopes.h"
#include "parse_location.h"
#include "parser_buffer.h"
#include "qualified_name.h"
#include "references.h"
#include "tree_walk.h"
#include "utf.h"

#include "platform/utf8.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace knobset::msxml {
namespace {

constexpr unsigned parse_options =
    pugi::parse_cdata | pugi::parse_comments | pugi::parse_pi | pugi::parse_declaration |
    pugi::parse_ws_pcdata | pugi::parse_eol | pugi::parse_wconv_attribute | pugi::parse_fragment;

struct Failure {
    std::size_t offset;
    std::u16string reason;
};

ParseFailure located(std::string_view text, const Failure& failure) {
    return failure_at(text, failure.offset, failure.reason);
}

ParseFailure out_of_memory() {
    return ParseFailure{E_OUTOFMEMORY, u"Out of memory.", {}, {}, 0, 0, 0};
}

// Checks the UTF-8 and that every character may appear in XML.
std::optional<Failure> check_characters(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead >= 0x20 && lead < 0x80) {
            ++at; // most of a document: nothing more to check
            continue;
        }
        const auto sequence = unicode::decode_sequence(text.substr(at));
        if (!sequence.valid || !is_xml_character(sequence.value)) {
            return Failure{at, u"An invalid character was found in text content."};
        }
        at += sequence.length;
    }
    return std::nullopt;
}

std::u16string parser_reason(pugi::xml_parse_status status) {
    switch (status) {
    case pugi::status_no_document_element:
        return u"XML document must have a top level element.";
    case pugi::status_unrecognized_tag:
        return u"A name was started with an invalid character.";
    case pugi::status_bad_pi:
        return u"Invalid syntax in a processing instruction.";
    case pugi::status_bad_comment:
        return u"Invalid syntax in a comment.";
    case pugi::status_bad_cdata:
        return u"Invalid syntax in a CDATA section.";
    case pugi::status_bad_doctype:
        return u"Invalid syntax in the document type declaration.";
    case pugi::status_bad_pcdata:
        return u"Invalid text content.";
    case pugi::status_bad_start_element:
        return u"Invalid syntax in a start tag.";
    case pugi::status_bad_attribute:
        return u"Invalid syntax in an attribute.";
    case pugi::status_bad_end_element:
        return u"Invalid syntax in an end tag.";
    case pugi::status_end_element_mismatch:
        return u"The end tag does not match the start tag.";
    default:
        return u"The document could not be parsed.";
    }
}

std::size_t offset_of(pugi::xml_node node) {
    const auto offset = node.offset_debug();
    return offset < 0 ? 0 : static_cast<std::size_t>(offset);
}

// Replaces the references in a value of node (or of an attribute of node) through
// store, which writes the decoded text.
template <class Store>
std::optional<Failure> decode_value(pugi::xml_node node, const pugi::char_t* raw, Store&& store) {
    if (!std::strchr(raw, '&')) {
        return std::nullopt;
    }
    const std::string_view value(raw);
    const std::size_t offset = offset_of(node);
    std::string decoded;
    ReferenceError error;
    if (!decode_references(value, decoded, error)) {
        return Failure{offset + error.offset, error.reason};
    }
    if (!store(decoded.c_str())) {
        return Failure{offset, u"Out of memory."};
    }
    return std::nullopt;
}

// Where an attribute value needs more than it holds: '<' is refused, '&' starts a
// reference. Values are short, so the bytes are looked at one by one.
struct ValueScan {
    bool has_less_than = false;
    bool has_ampersand = false;
};

ValueScan scan_value(const char* value) {
    ValueScan scan;
    for (; *value; ++value) {
        scan.has_less_than = scan.has_less_than || *value == '<';
        scan.has_ampersand = scan.has_ampersand || *value == '&';
    }
    return scan;
}

// Names are short: a loop beats a library call.
std::size_t first_colon(std::string_view name) {
    for (std::size_t at = 0; at < name.size(); ++at) {
        if (name[at] == ':') {
            return at;
        }
    }
    return std::string_view::npos;
}

std::u16string form_reason(NameForm form, std::string_view name) {
    const auto quoted = u": '" + to_utf16(name) + u"'.";
    switch (form) {
    case NameForm::colon_at_an_end:
        return u"A name cannot start or end with a colon" + quoted;
    case NameForm::second_colon:
        return u"A name cannot contain more than one colon" + quoted;
    default:
        return u"A local name was started with an invalid character" + quoted;
    }
}

std::u16string binding_reason(BindingFault fault, std::string_view prefix) {
    switch (fault) {
    case BindingFault::declares_xmlns:
        return u"The namespace prefix 'xmlns' cannot be declared.";
    case BindingFault::rebinds_xml:
        return u"The namespace prefix 'xml' can only be bound to '" + to_utf16(xml_namespace_uri) +
               u"'.";
    case BindingFault::undeclares:
        return u"A namespace prefix cannot be undeclared: '" + to_utf16(prefix) + u"'.";
    case BindingFault::binds_xml_namespace:
        return u"The namespace '" + to_utf16(xml_namespace_uri) +
               u"' can only be bound to the prefix 'xml'.";
    default:
        return u"The namespace '" + to_utf16(xmlns_namespace_uri) + u"' cannot be declared.";
    }
}

// The walk is pugixml's own, in a loop; the depth it reports closes the namespace scopes
// of the elements it has left.
class TreeChecker final : public pugi::xml_tree_walker {
public:
    // Without an '&' in the text, no value holds a reference.
    explicit TreeChecker(bool has_ampersand) : has_ampersand_(has_ampersand) {}

    bool for_each(pugi::xml_node& node) override {
        failure_ = check_node(node);
        return !failure_;
    }

    const std::optional<Failure>& failure() const { return failure_; }
    bool found_document_element() const { return elements_ > 0; }
    bool found_space_declaration() const { return space_declared_; }

private:
    std::optional<Failure> check_node(pugi::xml_node node) {
        const auto type = node.type();
        const int level = depth();
        scopes_.leave_to(level);
        if (level == 0) {
            if (auto failure = check_top_level(node, type)) {
                return failure;
            }
        }
        switch (type) {
        case pugi::node_element:
            return check_element(node, level);
        case pugi::node_comment:
            return check_comment(node);
        case pugi::node_pcdata:
            if (!has_ampersand_) {
                return std::nullopt;
            }
            return decode_value(node, node.value(),
                                [&](const char* text) { return node.set_value(text); });
        default:
            return std::nullopt;
        }
    }

    std::optional<Failure> check_top_level(pugi::xml_node node, pugi::xml_node_type type) {
        if (type == pugi::node_element && ++elements_ > 1) {
            return Failure{offset_of(node),
                           u"Only one top level element is allowed in an XML document."};
        }
        if ((type == pugi::node_pcdata && !is_white_space(node.value())) ||
            type == pugi::node_cdata) {
            return Failure{offset_of(node), u"Invalid at the top level of the document."};
        }
        return std::nullopt;
    }

    static std::optional<Failure> check_comment(pugi::xml_node node) {
        const std::string_view comment(node.value());
        if (comment.find("--") != std::string_view::npos ||
            (!comment.empty() && comment.back() == '-')) {
            return Failure{offset_of(node), u"Invalid syntax in a comment."};
        }
        return std::nullopt;
    }

    std::optional<Failure> check_element(pugi::xml_node element, int level) {
        names_.clear();
        bool declares_prefix = false;
        bool attribute_has_prefix = false; // other than xmlns
        for (auto attribute = element.first_attribute(); attribute;
             attribute = attribute.next_attribute()) {
            const auto scan = scan_value(attribute.value());
            if (scan.has_less_than) {
                return Failure{offset_of(element),
                               u"The character '<' cannot be used in an attribute value."};
            }
            if (scan.has_ampersand) {
                if (auto failure = decode_value(element, attribute.value(), [&](const char* text) {
                        return attribute.set_value(text);
                    })) {
                    return failure;
                }
            }
            const std::string_view name(attribute.name());
            names_.push_back(name);
            space_declared_ = space_declared_ || name == "xml:space";
            if (const auto colon = first_colon(name); colon != std::string_view::npos) {
                const bool declaration = name.substr(0, colon) == "xmlns";
                if (declaration) {
                    if (auto failure = check_declaration(element, attribute, colon)) {
                        return failure;
                    }
                }
                declares_prefix = declares_prefix || declaration;
                attribute_has_prefix = attribute_has_prefix || !declaration;
            }
        }
        if (names_.size() > 1) {
            std::sort(names_.begin(), names_.end());
            if (std::adjacent_find(names_.begin(), names_.end()) != names_.end()) {
                return Failure{offset_of(element), u"Duplicate attribute."};
            }
        }
        // After the values were replaced: the scope keeps them.
        if (declares_prefix) {
            scopes_.enter(element, level);
        }
        if (auto failure = check_prefixes(element, attribute_has_prefix)) {
            return failure;
        }
        if (names_.size() > 1 && scopes_.has_duplicate_by_namespace(names_)) {
            return Failure{offset_of(element), u"Duplicate attribute."};
        }
        return std::nullopt;
    }

    // An xmlns:prefix attribute (its value replaced already) must name a prefix that may
    // be declared, and bind it to a namespace it may be bound to.
    static std::optional<Failure>
    check_declaration(pugi::xml_node element, pugi::xml_attribute attribute, std::size_t colon) {
        const char* name = attribute.name();
        if (const auto form = form_after_colon(name, name + colon); form != NameForm::qualified) {
            return Failure{offset_of_name(element, name), form_reason(form, name)};
        }
        const std::string_view prefix(name + colon + 1);
        if (const auto fault = binding_fault(prefix, attribute.value());
            fault != BindingFault::none) {
            return Failure{offset_of_name(element, name), binding_reason(fault, prefix)};
        }
        return std::nullopt;
    }

    // The element's name and, where one has a colon, its attributes' names must be
    // qualified names whose prefixes are bound (the element's own declarations included).
    std::optional<Failure> check_prefixes(pugi::xml_node element, bool attribute_has_prefix) {
        const char* name = element.name();
        if (const auto fault = scopes_.name_fault(name)) {
            return name_failure(*fault, name, offset_of(element));
        }
        if (!attribute_has_prefix) {
            return std::nullopt;
        }
        for (auto attribute = element.first_attribute(); attribute;
             attribute = attribute.next_attribute()) {
            const char* attribute_name = attribute.name();
            if (std::strncmp(attribute_name, "xmlns:", 6) == 0) {
                continue; // a declaration, checked with the values
            }
            if (const auto fault = scopes_.name_fault(attribute_name)) {
                return name_failure(*fault, attribute_name,
                                    offset_of_name(element, attribute_name));
            }
        }
        return std::nullopt;
    }

    // Names are where the parser found them: their distance is that in the text.
    static std::size_t offset_of_name(pugi::xml_node element, const char* attribute_name) {
        return offset_of(element) + static_cast<std::size_t>(attribute_name - element.name());
    }

    static Failure name_failure(const NameFault& fault, std::string_view name, std::size_t offset) {
        if (fault.form != NameForm::qualified) {
            return Failure{offset, form_reason(fault.form, name)};
        }
        if (fault.prefix == "xmlns") {
            // Only attributes declare; an element cannot take the prefix.
            return Failure{offset, u"The namespace prefix 'xmlns' is reserved for declarations: '" +
                                       to_utf16(name) + u"'."};
        }
        return Failure{offset, u"Reference to undeclared namespace prefix: '" +
                                   to_utf16(fault.prefix) + u"'."};
    }

    const bool has_ampersand_;
    NamespaceScopes scopes_;
    // The attribute names of the element being checked.
    std::vector<std::string_view> names_;
    std::optional<Failure> failure_;
    bool space_declared_ = false;
    int elements_ = 0;
};

std::optional<Failure> check_tree(Tree& tree, std::size_t end, bool has_ampersand) {
    TreeChecker checker(has_ampersand);
    if (!tree.xml.traverse(checker)) {
        return checker.failure();
    }
    if (!checker.found_document_element()) {
        return Failure{end, u"XML document must have a top level element."};
    }
    tree.space_declared = checker.found_space_declaration();
    return std::nullopt;
}

} // namespace

std::shared_ptr<Tree> parse_document(std::string_view text, bool preserve_white_space,
                                     ParseFailure& failure) {
    if (auto bad = check_characters(text)) {
        failure = located(text, *bad);
        return nullptr;
    }
    auto tree = std::make_shared<Tree>();
    tree->whitespace_nodes_kept = preserve_white_space;
    const auto result =
        tree->xml.load_buffer(text.data(), text.size(), parse_options, pugi::encoding_utf8);
    if (result.status == pugi::status_out_of_memory) {
        failure = out_of_memory();
        return nullptr;
    }
    if (!result) {
        failure = located(
            text, Failure{static_cast<std::size_t>(result.offset), parser_reason(result.status)});
        return nullptr;
    }
    if (auto bad = check_tree(*tree, text.size(), text.find('&') != std::string_view::npos)) {
        failure = located(text, *bad);
        return nullptr;
    }
    failure = ParseFailure{};
    return tree;
}

std::shared_ptr<Tree> parse_document(std::u16string_view units, bool preserve_white_space,
                                     ParseFailure& failure) {
    // Any failure is worked out again from the UTF-8 text whole, where it is located:
    // the buffer the parser read in place no longer holds that text.
    const auto parse_text = [&] {
        const auto text = utf8_document(units, failure);
        return text ? parse_document(*text, preserve_white_space, failure) : nullptr;
    };
    ParserBuffer buffer = utf8_parser_buffer(units);
    if (!buffer.data) {
        return parse_text();
    }
    auto tree = std::make_shared<Tree>();
    tree->whitespace_nodes_kept = preserve_white_space;
    const auto result = tree->xml.load_buffer_inplace_own(buffer.data.release(), buffer.size,
                                                          parse_options, pugi::encoding_utf8);
    if (result.status == pugi::status_out_of_memory) {
        failure = out_of_memory();
        return nullptr;
    }
    if (!result || check_tree(*tree, buffer.size, buffer.has_ampersand)) {
        return parse_text();
    }
    failure = ParseFailure{};
    return tree;
}

} // namespace knobset::msxml
