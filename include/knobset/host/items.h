// Sections and params, and the collections that hold them: counted, looked up by name
// or by position, and walked in order with range-for.
#pragma once

#include "Knobset.h"
#include "error.h"
#include "value_conversion.h"

#include <iterator>
#include <optional>

namespace knobset {

// One of an item's text properties, copied out of its BSTR.
template <class Interface>
Utf16 read_text(Interface* item, HRESULT (STDMETHODCALLTYPE Interface::*getter)(BSTR*),
                const char* method) {
    Bstr text;
    check((item->*getter)(text.put()), method);
    return Utf16(text.view());
}

class Param {
public:
    explicit Param(Ref<ITrnKnobsetParam> param) : param_(std::move(param)) {}

    std::string key() const { return to_utf8(read(&ITrnKnobsetParam::get_Key, "get_Key")); }
    std::u16string key_u16() const {
        return to_u16string(read(&ITrnKnobsetParam::get_Key, "get_Key"));
    }
    std::string value() const { return to_utf8(read(&ITrnKnobsetParam::get_Value, "get_Value")); }
    std::u16string value_u16() const {
        return to_u16string(read(&ITrnKnobsetParam::get_Value, "get_Value"));
    }
    // The value as a number or a truth value; Error (DISP_E_TYPEMISMATCH or
    // DISP_E_OVERFLOW) when its text is not one.
    template <class Number>
    Number as() const {
        return convert_value<Number>(value());
    }

    ITrnKnobsetParam* get() const noexcept { return param_.get(); }

private:
    Utf16 read(HRESULT (STDMETHODCALLTYPE ITrnKnobsetParam::*getter)(BSTR*),
               const char* method) const {
        return read_text(param_.get(), getter, method);
    }

    Ref<ITrnKnobsetParam> param_;
};

// What a collection needs to know about its items.
template <class CollectionInterface, class ItemInterface, class ItemType, const IID& item_iid>
struct ItemKind {
    using Collection = CollectionInterface;
    using Interface = ItemInterface;
    using Item = ItemType;
    static const IID& iid() { return item_iid; }
};

using ParamKind = ItemKind<ITrnKnobsetParams, ITrnKnobsetParam, Param, IID_ITrnKnobsetParam>;

template <class Kind>
class Collection {
public:
    using Item = typename Kind::Item;

    explicit Collection(Ref<typename Kind::Collection> items) : items_(std::move(items)) {}

    LONG size() const {
        LONG count = 0;
        check(items_->get_Count(&count), "get_Count");
        return count;
    }
    // nullopt when the collection has nothing at that position or by that name.
    std::optional<Item> at(LONG position) const {
        return position < 0 ? std::nullopt : lookup(Variant(position));
    }
    std::optional<Item> find(std::string_view name) const {
        return lookup(Variant(Bstr(to_utf16(name))));
    }
    std::optional<Item> find(std::u16string_view name) const {
        return lookup(Variant(Bstr(from_u16string(name))));
    }

    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = Item;
        using difference_type = std::ptrdiff_t;
        using pointer = const Item*;
        using reference = const Item&;

        iterator() = default;
        explicit iterator(Ref<IEnumVARIANT> items) : items_(std::move(items)) { advance(); }

        reference operator*() const { return *current_; }
        pointer operator->() const { return &*current_; }
        iterator& operator++() {
            advance();
            return *this;
        }
        void operator++(int) { advance(); }
        // Only the end compares: an input iterator is either walking or done.
        bool operator==(const iterator& other) const { return !current_ && !other.current_; }

    private:
        void advance() {
            current_.reset();
            Variant element;
            ULONG fetched = 0;
            if (check(items_->Next(1, element.put(), &fetched), "IEnumVARIANT::Next") != S_OK ||
                fetched != 1) {
                return;
            }
            const VARIANT& value = element.get();
            if ((value.vt != VT_UNKNOWN && value.vt != VT_DISPATCH) || !value.punkVal) {
                throw Error(DISP_E_TYPEMISMATCH, "IEnumVARIANT::Next", "an element is no item");
            }
            Ref<typename Kind::Interface> item;
            check(value.punkVal->QueryInterface(Kind::iid(), item.put_void()), "QueryInterface");
            current_.emplace(std::move(item));
        }

        Ref<IEnumVARIANT> items_;
        std::optional<Item> current_;
    };

    iterator begin() const {
        Ref<IUnknown> enumerator;
        check(items_->get__NewEnum(enumerator.put()), "get__NewEnum");
        Ref<IEnumVARIANT> items;
        check(enumerator->QueryInterface(IID_IEnumVARIANT, items.put_void()), "QueryInterface");
        return iterator(std::move(items));
    }
    iterator end() const { return iterator(); }

    typename Kind::Collection* get() const noexcept { return items_.get(); }

private:
    std::optional<Item> lookup(const Variant& index) const {
        Ref<typename Kind::Interface> item;
        const HRESULT found = items_->get_Item(index.get(), item.put());
        if (found == E_INVALIDARG) {
            take_error_description();
            return std::nullopt;
        }
        check(found, "get_Item");
        return Item(std::move(item));
    }

    Ref<typename Kind::Collection> items_;
};

using Params = Collection<ParamKind>;

class Section {
public:
    explicit Section(Ref<ITrnKnobsetSection> section) : section_(std::move(section)) {}

    std::string name() const { return to_utf8(read_name()); }
    std::u16string name_u16() const { return to_u16string(read_name()); }
    Params params() const {
        Ref<ITrnKnobsetParams> params;
        check(section_->get_Params(params.put()), "get_Params");
        return Params(std::move(params));
    }

    ITrnKnobsetSection* get() const noexcept { return section_.get(); }

private:
    Utf16 read_name() const {
        return read_text(section_.get(), &ITrnKnobsetSection::get_Name, "get_Name");
    }

    Ref<ITrnKnobsetSection> section_;
};

using Sections =
    Collection<ItemKind<ITrnKnobsetSections, ITrnKnobsetSection, Section, IID_ITrnKnobsetSection>>;

} // namespace knobset
