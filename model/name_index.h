// The first item of every distinct lookup key of a collection, so that a lookup by name
// costs a hash and a comparison or two instead of a scan. The index borrows the items it
// points at (the collection holds them) and reads their keys through Item::LookupKey().
// It holds the items themselves rather than positions, so that a lookup goes from the
// slot straight to the item.
#pragma once

#include "counted_text.h"
#include "key_hash.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace knobset::model {

template <class Item>
class NameIndex {
public:
    // Room for one more key. Throws std::bad_alloc and then leaves the index as it was.
    void ReserveOneMore() { Reserve(m_used + 1); }

    // Room for count keys in all. Throws std::bad_alloc and then leaves the index as it was.
    void Reserve(std::size_t count) {
        if (count * 2 <= m_slots.size()) {
            return;
        }
        const std::size_t size = std::bit_ceil(std::max<std::size_t>(count * 2, 16));
        std::vector<Item*> grown(size, nullptr);
        const int shift = 64 - std::countr_zero(size);
        for (Item* item : m_slots) {
            if (item) {
                grown[freeSlotFor(grown, shift, HashOf(item->LookupKey()))] = item;
            }
        }
        m_slots.swap(grown);
        m_shift = shift;
    }

    // Records item unless an earlier item has the same key. Needs the room that
    // ReserveOneMore made.
    void Insert(Item* item) noexcept {
        const WideView key = item->LookupKey();
        std::size_t slot = slotOf(HashOf(key), m_shift);
        while (m_slots[slot]) {
            if (m_slots[slot]->LookupKey() == key) {
                return;
            }
            slot = (slot + 1) & (m_slots.size() - 1);
        }
        m_slots[slot] = item;
        ++m_used;
    }

    // The first item recorded under key; null when none is.
    Item* Find(const MeasuredKey& key) const noexcept {
        if (m_slots.empty()) {
            return nullptr;
        }
        for (std::size_t slot = slotOf(key.hash, m_shift); m_slots[slot];
             slot = (slot + 1) & (m_slots.size() - 1)) {
            if (m_slots[slot]->LookupKey() == key.text) {
                return m_slots[slot];
            }
        }
        return nullptr;
    }

private:
    // Fibonacci hashing spreads the hash over the table's power-of-two size.
    static std::size_t slotOf(std::uint64_t value, int shift) noexcept {
        return static_cast<std::size_t>((value * 0x9E3779B97F4A7C15u) >> shift);
    }

    static std::size_t freeSlotFor(const std::vector<Item*>& slots, int shift,
                                   std::uint64_t hash) noexcept {
        std::size_t slot = slotOf(hash, shift);
        while (slots[slot]) {
            slot = (slot + 1) & (slots.size() - 1);
        }
        return slot;
    }

    std::vector<Item*> m_slots; // null where free
    std::size_t m_used = 0;
    int m_shift = 64;
};

} // namespace knobset::model
