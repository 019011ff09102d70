// The items of a collection, in the order they were appended, each held by one COM
// reference, with an index of their lookup keys. Items are only ever appended.
#pragma once

#include "comclass/atl_exception.h"
#include "comclass/com_object.h"
#include "counted_text.h"
#include "name_index.h"
#include "platform/com_ptr.h"
#include "platform/out_of_memory.h"
#include "result_throw.h"

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace knobset::model {

// Item::LookupKey() is the text a lookup by name compares with.
template <class Item>
class ItemList {
public:
    using Object = comclass::ComObject<Item>;

    std::size_t Count() const noexcept { return m_items.size(); }
    Object* At(std::size_t position) const noexcept { return m_items[position].Get(); }

    // Makes room for count items in all, so that appending them moves nothing. Only a
    // hint: when memory runs short, Append reports it.
    void Reserve(std::size_t count) noexcept {
        if (count > static_cast<std::size_t>(std::numeric_limits<LONG>::max())) {
            return;
        }
        platform::IfOutOfMemory(
            [&] {
                m_items.reserve(count);
                m_index.Reserve(count);
            },
            [] {});
    }

    // Takes over the reference item holds. When the list cannot grow it raises
    // CAtlException(E_OUTOFMEMORY) and is left as it was.
    void Append(knobset::platform::ComPtr<Object> item) {
        if (m_items.size() >= static_cast<std::size_t>(std::numeric_limits<LONG>::max())) {
            throw CAtlException(E_OUTOFMEMORY);
        }
        RaiseAtlIfOutOfMemory([&] {
            m_index.ReserveOneMore();
            m_items.push_back(std::move(item));
        });
        m_index.Insert(m_items.back().Get());
    }

    // The first item in position order whose lookup key is key; null when none is.
    Object* FindFirst(const MeasuredKey& key) const noexcept { return m_index.Find(key); }

private:
    std::vector<knobset::platform::ComPtr<Object>> m_items;
    NameIndex<Object> m_index;
};

} // namespace knobset::model
