// The first position of every distinct lookup key of a collection, so that a lookup by
// name costs a hash and a comparison or two instead of a scan. The index holds only
// positions; keys are read back from the items through keyAt(position).
#pragma once

#include "counted_text.h"
#include "key_hash.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace knobset::model {

class NameIndex {
public:
    // Room for one more key. Throws std::bad_alloc and then leaves the index as it was.
    template <class KeyAt>
    void ReserveOneMore(KeyAt keyAt) {
        Reserve(m_used + 1, keyAt);
    }

    // Room for count keys in all. Throws std::bad_alloc and then leaves the index as it was.
    template <class KeyAt>
    void Reserve(std::size_t count, KeyAt keyAt) {
        if (count * 2 <= m_slots.size()) {
            return;
        }
        const std::size_t size = std::bit_ceil(std::max<std::size_t>(count * 2, 16));
        std::vector<std::uint32_t> grown(size, kFree);
        const int shift = 64 - std::countr_zero(size);
        for (const std::uint32_t slot : m_slots) {
            if (slot != kFree) {
                grown[freeSlotFor(grown, shift, HashOf(keyAt(slot - 1)))] = slot;
            }
        }
        m_slots.swap(grown);
        m_shift = shift;
    }

    // Records position for key unless an earlier position has the same key. Needs the
    // room that ReserveOneMore made.
    template <class KeyAt>
    void Insert(std::uint32_t position, WideView key, KeyAt keyAt) noexcept {
        std::size_t slot = slotOf(HashOf(key), m_shift);
        while (m_slots[slot] != kFree) {
            if (keyAt(m_slots[slot] - 1) == key) {
                return;
            }
            slot = (slot + 1) & (m_slots.size() - 1);
        }
        m_slots[slot] = position + 1;
        ++m_used;
    }

    template <class KeyAt>
    std::optional<std::uint32_t> Find(const MeasuredKey& key, KeyAt keyAt) const noexcept {
        if (m_slots.empty()) {
            return std::nullopt;
        }
        for (std::size_t slot = slotOf(key.hash, m_shift); m_slots[slot] != kFree;
             slot = (slot + 1) & (m_slots.size() - 1)) {
            if (keyAt(m_slots[slot] - 1) == key.text) {
                return m_slots[slot] - 1;
            }
        }
        return std::nullopt;
    }

private:
    static constexpr std::uint32_t kFree = 0; // slots hold position + 1

    // Fibonacci hashing spreads the hash over the table's power-of-two size.
    static std::size_t slotOf(std::uint64_t value, int shift) noexcept {
        return static_cast<std::size_t>((value * 0x9E3779B97F4A7C15u) >> shift);
    }

    static std::size_t freeSlotFor(const std::vector<std::uint32_t>& slots, int shift,
                                   std::uint64_t hash) noexcept {
        std::size_t slot = slotOf(hash, shift);
        while (slots[slot] != kFree) {
            slot = (slot + 1) & (slots.size() - 1);
        }
        return slot;
    }

    std::vector<std::uint32_t> m_slots;
    std::size_t m_used = 0;
    int m_shift = 64;
};

} // namespace knobset::model
