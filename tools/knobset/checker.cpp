#include "checker.h"

#include "dom.h"
#include "listing_text.h"
#include "missing_config.h"

#include "platform/ascii_case.h"

#include <map>
#include <optional>

namespace knobset::tool {
namespace {

struct Kind {
    const char* local_name;  // "section"
    const char* attribute;   // "name"
    const char* noun;        // "section"
    const char* lookup_noun; // "name"
};

constexpr Kind section_kind{"section", "name", "section", "name"};
constexpr Kind param_kind{"param", "key", "param", "key"};

std::string step(IXMLDOMNode* node, std::size_t position) {
    return "/" + to_utf8(node_name(node)) + "[" + std::to_string(position + 1) + "]";
}

class Checker {
public:
    explicit Checker(WideView plugin_uri) : plugin_uri_(plugin_uri) {}

    std::vector<Finding> run(IXMLDOMDocument2* document) {
        const Ref<IXMLDOMNode> node = configuration_node(document);
        if (!node) {
            add("/", "the document has no root element");
            return std::move(findings_);
        }
        const bool inside_host_element = node_name(node.get()) != from_utf8("#document");
        const std::string base = inside_host_element ? "/" + to_utf8(node_name(node.get())) : "";
        const auto configs = select(node.get(), from_utf8("plugin:config"));
        if (configs.empty()) {
            add(base.empty() ? "/" : base, no_config(plugin_uri_) + "; nothing is loaded" +
                                               config_found_elsewhere(node.get()));
        } else if (configs.size() == 1) {
            const std::string path = base + "/" + to_utf8(node_name(configs.front().get()));
            if (check_config(configs.front().get(), path) == 0) {
                add(path, "no section with a name; nothing is loaded");
            }
        } else {
            add(base, std::to_string(configs.size()) +
                          " plugin:config elements; the server refuses to load any of them");
            for (std::size_t i = 0; i < configs.size(); ++i) {
                check_config(configs[i].get(), base + step(configs[i].get(), i));
            }
        }
        return std::move(findings_);
    }

private:
    void add(std::string path, std::string message) {
        findings_.push_back({std::move(path), std::move(message)});
    }

    // The number of sections the loader would take.
    std::size_t check_config(IXMLDOMNode* config, const std::string& path) {
        std::map<Wide, std::size_t> first_by_name;
        std::size_t named = 0;
        for_each_child(config, path, section_kind,
                       [&](IXMLDOMNode* section, const std::string& section_path, std::size_t i) {
                           if (const auto name = identify(section, section_path, i, section_kind,
                                                          first_by_name, {})) {
                               ++named;
                               check_section(section, section_path, *name);
                           }
                       });
        return named;
    }

    void check_section(IXMLDOMNode* section, const std::string& path, const Wide& name) {
        std::map<Wide, std::size_t> first_by_key;
        for_each_child(section, path, param_kind,
                       [&](IXMLDOMNode* param, const std::string& param_path, std::size_t i) {
                           identify(param, param_path, i, param_kind, first_by_key,
                                    " in section " + quoted(name));
                       });
    }

    // Visits the child elements in document order: those of the expected kind (as the
    // loader's selection finds them) go to visit with their position among their kind;
    // the others, which the loader passes over without a word, are reported.
    template <class Visit>
    void for_each_child(IXMLDOMNode* parent, const std::string& path, const Kind& expected,
                        Visit visit) {
        const Wide wanted = from_utf8(expected.local_name);
        std::map<Wide, std::size_t> seen_by_name;
        std::size_t of_kind = 0;
        for (const auto& child : select(parent, from_utf8("*"))) {
            if (namespace_of(child.get()) == plugin_uri_ && local_name(child.get()) == wanted) {
                visit(child.get(), path + step(child.get(), of_kind), of_kind);
                ++of_kind;
                continue;
            }
            const Wide name = node_name(child.get());
            add(path + step(child.get(), seen_by_name[name]++),
                "element " + to_utf8(name) + " is not a plugin:" + expected.local_name +
                    "; the loader ignores it");
        }
    }

    // The element's name or key, after reporting a missing, empty or repeated one.
    std::optional<Wide> identify(IXMLDOMNode* element, const std::string& path,
                                 std::size_t position, const Kind& kind,
                                 std::map<Wide, std::size_t>& first_seen,
                                 const std::string& where) {
        const Wide attribute_name = from_utf8(kind.attribute);
        const auto value = attribute(element, attribute_name);
        if (!value) {
            add(path, std::string(kind.noun) + " without " + kind.attribute +
                          "; the loader skips it" + misspelling_hint(element, attribute_name));
            return std::nullopt;
        }
        if (value->empty()) {
            add(path, std::string(kind.noun) + " with an empty " + kind.attribute);
        }
        const auto [first, inserted] = first_seen.emplace(*value, position);
        if (!inserted) {
            add(path, "duplicate " + std::string(kind.noun) + " " + kind.lookup_noun + " " +
                          quoted(*value) + where + " (first at plugin:" + kind.local_name + "[" +
                          std::to_string(first->second + 1) + "]); only the first is found by " +
                          kind.lookup_noun);
        }
        return value;
    }

    static std::string misspelling_hint(IXMLDOMNode* element, const Wide& wanted) {
        for (const Wide& name : attribute_names(element)) {
            if (knobset::platform::EqualsIgnoringAsciiCase<WCHAR>(name, wanted)) {
                return " (it has " + to_utf8(name) + "; attribute names match exactly)";
            }
        }
        return {};
    }

    Wide plugin_uri_;
    std::vector<Finding> findings_;
};

} // namespace

std::vector<Finding> check_document(IXMLDOMDocument2* document, WideView plugin_uri) {
    return Checker(plugin_uri).run(document);
}

} // namespace knobset::tool
