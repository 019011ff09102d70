#include "key_tree.h"

#include "case_fold.h"
#include "platform/registry.h"

namespace knobset::registry {

Key::Key(std::u16string name) : name_(std::move(name)) {}

const Key* Key::subkey_at(std::size_t index) const {
    if (positions_.keys.size() != subkeys_.size()) {
        positions_.keys.clear();
        for (const auto& entry : subkeys_) {
            positions_.keys.push_back(&entry.second);
        }
    }
    return index < positions_.keys.size() ? positions_.keys[index] : nullptr;
}

Key* Key::find_subkey(std::u16string_view name) {
    const auto at = subkeys_.find(fold_case(name));
    return at == subkeys_.end() ? nullptr : &at->second;
}

Key& Key::add_subkey(std::u16string_view name) {
    auto [at, added] = subkeys_.try_emplace(fold_case(name), std::u16string(name));
    if (added) {
        positions_.keys.clear();
    }
    return at->second;
}

bool Key::remove_subkey(std::u16string_view name) {
    positions_.keys.clear();
    return subkeys_.erase(fold_case(name)) > 0;
}

const Value* Key::find_value(std::u16string_view name) const {
    const auto at = valueAt_.find(fold_case(name));
    return at == valueAt_.end() ? nullptr : &values_[at->second];
}

void Key::set_value(std::u16string_view name, DWORD type, std::vector<BYTE> data) {
    const auto [at, added] = valueAt_.try_emplace(fold_case(name), values_.size());
    if (added) {
        values_.push_back(Value{std::u16string(name), type, std::move(data)});
    } else {
        values_[at->second].type = type;
        values_[at->second].data = std::move(data);
    }
}

void Key::clear() {
    subkeys_.clear();
    positions_.keys.clear();
    values_.clear();
    valueAt_.clear();
}

bool Key::remove_value(std::u16string_view name) {
    const auto at = valueAt_.find(fold_case(name));
    if (at == valueAt_.end()) {
        return false;
    }
    const std::size_t position = at->second;
    valueAt_.erase(at);
    values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(position));
    for (auto& [folded, later] : valueAt_) {
        if (later > position) {
            --later;
        }
    }
    return true;
}

namespace {

constexpr std::array<std::u16string_view, root_count> root_names{
    u"HKEY_CLASSES_ROOT", u"HKEY_CURRENT_USER", u"HKEY_LOCAL_MACHINE", u"HKEY_USERS",
    u"HKEY_CURRENT_CONFIG"};

} // namespace

Tree::Tree()
    : roots{Key(std::u16string(root_names[0])), Key(std::u16string(root_names[1])),
            Key(std::u16string(root_names[2])), Key(std::u16string(root_names[3])),
            Key(std::u16string(root_names[4]))} {}

Key* Tree::find(std::size_t root, const KeyPath& path) {
    Key* key = &roots.at(root);
    for (const auto& part : path) {
        key = key->find_subkey(part);
        if (key == nullptr) {
            return nullptr;
        }
    }
    return key;
}

std::u16string_view root_name(std::size_t root) {
    return root_names.at(root);
}

std::optional<std::size_t> root_from_name(std::u16string_view name) {
    for (std::size_t root = 0; root < root_count; ++root) {
        if (equal_ignoring_case(root_names[root], name)) {
            return root;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> root_from_handle(HKEY key) {
    const std::array<HKEY, root_count> handles{HKEY_CLASSES_ROOT, HKEY_CURRENT_USER,
                                               HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_CONFIG};
    for (std::size_t root = 0; root < root_count; ++root) {
        if (handles[root] == key) {
            return root;
        }
    }
    return std::nullopt;
}

} // namespace knobset::registry
