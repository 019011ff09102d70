#include "selection.h"

#include "tree_walk.h"
#include "utf.h"

#include <optional>

namespace knobset::msxml {
namespace {

constexpr std::string_view xml_namespace = "http://www.w3.org/XML/1998/namespace";

struct Step {
    std::string prefix; // empty: none
    std::string local;  // "*": any
    bool self = false;  // "."
};

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_white_space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_white_space(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool is_name_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || static_cast<unsigned char>(c) >= 0x80;
}

bool is_name(std::string_view text) {
    if (text.empty() || text.front() == '-' || text.front() == '.' ||
        (text.front() >= '0' && text.front() <= '9')) {
        return false;
    }
    for (const char c : text) {
        if (!is_name_character(c)) {
            return false;
        }
    }
    return true;
}

std::optional<Step> parse_step(std::string_view text) {
    text = trim(text);
    if (text == ".") {
        return Step{{}, {}, true};
    }
    Step step;
    const auto colon = text.find(':');
    if (colon != std::string_view::npos) {
        step.prefix = text.substr(0, colon);
        text.remove_prefix(colon + 1);
        if (!is_name(step.prefix)) {
            return std::nullopt;
        }
    }
    if (text != "*" && !is_name(text)) {
        return std::nullopt;
    }
    step.local = text;
    return step;
}

// A qualified name split at its first colon, from one walk of pugixml's NUL-terminated
// text; no prefix without a colon.
struct QualifiedName {
    std::string_view whole;
    std::string_view prefix;
    std::string_view local;
};

QualifiedName split_name(const char* name) {
    std::size_t length = 0;
    std::size_t colon = std::string_view::npos;
    for (; name[length] != '\0'; ++length) {
        if (name[length] == ':' && colon == std::string_view::npos) {
            colon = length;
        }
    }
    const std::string_view whole(name, length);
    if (colon == std::string_view::npos) {
        return {whole, {}, whole};
    }
    return {whole, whole.substr(0, colon), whole.substr(colon + 1)};
}

// Names are short: a loop compares them sooner than a call would.
bool same_name(std::string_view left, std::string_view right) {
    if (left.size() != right.size()) {
        return false;
    }
    if (left.data() == right.data()) {
        return true; // the same piece of the tree, as when a sibling's prefix is kept
    }
    for (std::size_t at = 0; at < left.size(); ++at) {
        if (left[at] != right[at]) {
            return false;
        }
    }
    return true;
}

const std::string* declared_uri(const SelectionSettings& settings, std::string_view prefix) {
    for (const auto& [declared, uri] : settings.namespaces) {
        if (declared == prefix) {
            return &uri;
        }
    }
    return nullptr;
}

bool declares_prefix(std::string_view attribute, std::string_view prefix) {
    if (attribute.substr(0, 5) != "xmlns") {
        return false;
    }
    attribute.remove_prefix(5);
    return prefix.empty() ? attribute.empty()
                          : attribute.size() == prefix.size() + 1 && attribute.front() == ':' &&
                                attribute.substr(1) == prefix;
}

// The URI that element itself declares for prefix, if it declares one.
std::optional<std::string_view> own_declaration(pugi::xml_node element, std::string_view prefix) {
    for (auto attribute = element.first_attribute(); attribute;
         attribute = attribute.next_attribute()) {
        const char* name = attribute.name();
        if (name[0] != 'x') {
            continue; // most attributes are no declaration: no need to measure them
        }
        if (declares_prefix(name, prefix)) {
            return std::string_view(attribute.value());
        }
    }
    return std::nullopt;
}

// Whether pugixml's NUL-terminated name is written as name.
bool written_as(const char* written, std::string_view name) {
    for (std::size_t at = 0; at < name.size(); ++at) {
        if (written[at] != name[at]) {
            return false;
        }
    }
    return written[name.size()] == '\0';
}

// How one step tests the children of one parent, with the prefix already resolved.
// The children share the parent's declarations, so those are looked up once per prefix;
// siblings are mostly written alike, so the verdict on the last name is kept too.
class StepTest {
public:
    StepTest(const Step& step, const std::string* uri, bool xpath, pugi::xml_node parent)
        : step_(step), uri_(uri), wanted_uri_(uri ? std::string_view(*uri) : std::string_view()),
          xpath_(xpath), any_local_(step.local == "*"),
          needs_uri_(uri || (xpath && !(step.prefix.empty() && any_local_))), parent_(parent) {}

    bool matches(pugi::xml_node element) {
        const char* written = element.name();
        if (!named_ || !written_as(written, last_.whole)) {
            last_ = split_name(written);
            last_fits_ = name_fits(last_);
            named_ = true;
        }
        return last_fits_ && (!needs_uri_ || has_wanted_uri(element, last_.prefix));
    }

private:
    // The test of the name alone; needs_uri_ says whether its namespace is tested too.
    bool name_fits(const QualifiedName& name) const {
        if (uri_) {
            return any_local_ || same_name(name.local, step_.local);
        }
        if (step_.prefix.empty() && any_local_) {
            return true;
        }
        if (xpath_) {
            return same_name(name.local, step_.local);
        }
        if (step_.prefix.empty()) {
            return same_name(name.whole, step_.local);
        }
        return same_name(name.prefix, step_.prefix) && same_name(name.local, step_.local);
    }

    // Whether the element's name with that prefix is in the step's namespace (none when
    // the step has no URI). Siblings share what they inherit, so that answer is kept
    // with the prefix it is for.
    bool has_wanted_uri(pugi::xml_node element, std::string_view prefix) {
        if (prefix == "xml") {
            return wanted_uri_ == xml_namespace;
        }
        if (!looked_up_ || !same_name(prefix_, prefix)) {
            prefix_ = prefix;
            declaration_.assign(prefix.empty() ? "xmlns" : "xmlns:").append(prefix);
            inherits_wanted_ = namespace_uri(parent_, prefix) == wanted_uri_;
            looked_up_ = true;
        }
        // What the element itself declares for the prefix stands over what it inherits;
        // pugixml finds that attribute by its whole name in one call.
        if (const auto own = element.attribute(declaration_.c_str())) {
            return std::string_view(own.value()) == wanted_uri_;
        }
        return inherits_wanted_;
    }

    const Step& step_;
    const std::string* uri_;
    std::string_view wanted_uri_;
    bool xpath_;
    bool any_local_;
    bool needs_uri_;
    pugi::xml_node parent_;
    bool looked_up_ = false;
    std::string_view prefix_;
    std::string declaration_; // the name of the attribute that would declare prefix_
    bool inherits_wanted_ = false;
    bool named_ = false;
    QualifiedName last_;
    bool last_fits_ = false;
};

} // namespace

std::string_view namespace_uri(pugi::xml_node element, std::string_view prefix) {
    if (prefix == "xml") {
        return xml_namespace;
    }
    for (; element && element.type() == pugi::node_element; element = element.parent()) {
        if (auto declaration = own_declaration(element, prefix)) {
            return *declaration;
        }
    }
    return {};
}

bool parse_selection_namespaces(std::u16string_view text,
                                std::vector<std::pair<std::string, std::string>>& namespaces) {
    const auto narrow = to_utf8(text);
    if (!narrow) {
        return false;
    }
    std::vector<std::pair<std::string, std::string>> parsed;
    std::string_view rest = trim(*narrow);
    while (!rest.empty()) {
        if (rest.substr(0, 5) != "xmlns") {
            return false;
        }
        rest.remove_prefix(5);
        std::string_view prefix;
        if (!rest.empty() && rest.front() == ':') {
            const auto equals = rest.find('=');
            if (equals == std::string_view::npos) {
                return false;
            }
            prefix = trim(rest.substr(1, equals - 1));
            if (!is_name(prefix) || prefix.find(':') != std::string_view::npos) {
                return false;
            }
            rest.remove_prefix(equals);
        }
        rest = trim(rest);
        if (rest.empty() || rest.front() != '=') {
            return false;
        }
        rest = trim(rest.substr(1));
        if (rest.empty() || (rest.front() != '\'' && rest.front() != '"')) {
            return false;
        }
        const auto close = rest.find(rest.front(), 1);
        if (close == std::string_view::npos) {
            return false;
        }
        if (!prefix.empty()) {
            parsed.emplace_back(prefix, rest.substr(1, close - 1));
        }
        rest = trim(rest.substr(close + 1));
    }
    namespaces = std::move(parsed);
    return true;
}

bool select_nodes(pugi::xml_node context, std::u16string_view pattern,
                  const SelectionSettings& settings, std::vector<pugi::xml_node>& found,
                  std::u16string& error) {
    const auto narrow = to_utf8(pattern);
    std::string_view rest = narrow ? trim(*narrow) : std::string_view();
    if (rest.empty()) {
        error = u"Expected a pattern.";
        return false;
    }
    pugi::xml_node start = context;
    if (rest.front() == '/') {
        start = context.root();
        rest.remove_prefix(1);
    }
    // The first step starts from one node, so a plain child name needs no list of parents.
    bool first = true;
    std::vector<pugi::xml_node> current;
    std::vector<pugi::xml_node> next;
    while (true) {
        const auto slash = rest.find('/');
        const auto step = parse_step(rest.substr(0, slash));
        if (!step) {
            error = u"Unsupported pattern: '" + std::u16string(pattern) + u"'.";
            return false;
        }
        const std::string* uri = nullptr;
        if (!step->self && !step->prefix.empty()) {
            uri = declared_uri(settings, step->prefix);
            if (!uri && (settings.xpath || step->local == "*")) {
                error =
                    u"Reference to undeclared namespace prefix: '" + to_utf16(step->prefix) + u"'.";
                return false;
            }
        }
        next.clear();
        const auto apply = [&](pugi::xml_node node) {
            if (step->self) {
                next.push_back(node);
                return;
            }
            StepTest test(*step, uri, settings.xpath, node);
            // A null node's type is node_null: one call per child tests both.
            for (auto child = node.first_child();; child = child.next_sibling()) {
                const auto type = child.type();
                if (type == pugi::node_null) {
                    break;
                }
                if (type == pugi::node_element && test.matches(child)) {
                    next.push_back(child);
                }
            }
        };
        if (first) {
            apply(start);
            first = false;
        } else {
            for (const auto node : current) {
                apply(node);
            }
        }
        current.swap(next);
        if (slash == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(slash + 1);
    }
    found = std::move(current);
    return true;
}

} // namespace knobset::msxml
