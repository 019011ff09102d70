// The registry in memory: five root keys, each a tree of keys that hold named values.
#pragma once

#include "platform/types.h"

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace knobset::registry {

// Levels of keys below a root key, as deep as Windows lets a tree grow.
inline constexpr std::size_t max_key_depth = 512;

struct Value {
    std::u16string name; // empty: the key's default value
    DWORD type;
    std::vector<BYTE> data;
};

class Key {
public:
    // By folded name: the order Windows enumerates them, by name ignoring case.
    using Subkeys = std::map<std::u16string, Key, std::less<>>;

    explicit Key(std::u16string name);

    const std::u16string& name() const { return name_; }
    const Subkeys& subkeys() const { return subkeys_; }
    // The subkey at a position of the enumeration order; null past the last.
    const Key* subkey_at(std::size_t index) const;
    // Values in the order they were first set.
    const std::vector<Value>& values() const { return values_; }

    Key* find_subkey(std::u16string_view name);
    Key& add_subkey(std::u16string_view name); // the existing one if there is one
    bool remove_subkey(std::u16string_view name);

    const Value* find_value(std::u16string_view name) const;
    void set_value(std::u16string_view name, DWORD type, std::vector<BYTE> data);
    bool remove_value(std::u16string_view name);

    void clear();

private:
    // The subkeys by position, built when first asked for after a change. A copy starts
    // empty: its pointers would name the original's keys.
    struct Positions {
        Positions() = default;
        Positions(const Positions&) {}
        Positions& operator=(const Positions&) {
            keys.clear();
            return *this;
        }
        std::vector<const Key*> keys;
    };

    std::u16string name_;
    Subkeys subkeys_;
    mutable Positions positions_;
    std::vector<Value> values_;
    std::unordered_map<std::u16string, std::size_t> valueAt_; // by folded name
};

using KeyPath = std::vector<std::u16string>;

inline constexpr std::size_t root_count = 5;

struct Tree {
    Tree();
    std::array<Key, root_count> roots;

    Key* find(std::size_t root, const KeyPath& path);
};

// "HKEY_CLASSES_ROOT" and the others, by index.
std::u16string_view root_name(std::size_t root);
std::optional<std::size_t> root_from_name(std::u16string_view name);
std::optional<std::size_t> root_from_handle(HKEY key);

} // namespace knobset::registry
