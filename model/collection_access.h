// What the two collections share: the snapshot enumerator, positions from an index
// VARIANT, and handing an item to the caller.
#pragma once

#include "comclass/atl_exception.h"
#include "comclass/com_error.h"
#include "comclass/enum_variant.h"
#include "item_list.h"
#include "platform/unique_variant.h"
#include "result_throw.h"

#include <memory>
#include <optional>

namespace knobset::model {

// Each element is VT_UNKNOWN carrying the item's identity with a reference of its own; a
// host asks it for the item's interface. Not VT_DISPATCH: the items answer no IDispatch,
// and whoever believes the type (VariantChangeType, the IEnumVARIANT proxy) would call
// through slots the item does not have. The enumerator owns a copy of the snapshot;
// items appended later do not show in it.
template <class Item>
void NewEnumerator(const ItemList<Item>& items, IUnknown** enumerator) {
    const std::unique_ptr<platform::VariantArray> snapshot = RaiseAtlIfOutOfMemory(
        [&] { return std::make_unique<platform::VariantArray>(items.Count()); });
    for (std::size_t i = 0; i < items.Count(); ++i) {
        VARIANT element; // borrowed: the collection's reference keeps the item alive
        element.vt = VT_UNKNOWN;
        element.punkVal = items.At(i)->GetIdentity();
        if (const HRESULT hr = VariantCopy(snapshot->begin() + i, &element); FAILED(hr)) {
            throw CAtlException(hr);
        }
    }
    const knobset::platform::ComPtr<comclass::EnumVariant> created =
        comclass::EnumVariant::Create();
    ThrowResultIfFailed(
        created->Init(snapshot->begin(), snapshot->end(), nullptr, comclass::EnumeratorCopyMode));
    ThrowResultIfFailed(
        created->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(enumerator)));
}

// The position of an index of the kinds hosts pass most, read in place: the same
// answer VariantChangeType gives, without a copy or a conversion. None for any other
// kind or value.
inline std::optional<UINT> PlainPositionOf(const VARIANT& index) noexcept {
    switch (index.vt) {
    case VT_I4:
        return index.lVal >= 0 ? std::optional<UINT>(static_cast<UINT>(index.lVal)) : std::nullopt;
    case VT_I2:
        return index.iVal >= 0 ? std::optional<UINT>(static_cast<UINT>(index.iVal)) : std::nullopt;
    case VT_UINT:
        return index.uintVal;
    default:
        return std::nullopt;
    }
}

// A position index: anything VariantChangeType turns into VT_UINT. A copy or conversion
// that fails is raised as _com_error.
inline UINT PositionOf(VARIANT& index) {
    if (const std::optional<UINT> position = PlainPositionOf(index)) {
        return *position;
    }
    platform::UniqueVariant copy;
    if (const HRESULT hr = VariantCopy(copy.Put(), &index); FAILED(hr)) {
        throw _com_error(hr);
    }
    if (copy->vt == VT_UINT) {
        return copy->uintVal;
    }
    platform::UniqueVariant converted;
    if (const HRESULT hr = VariantChangeType(converted.Put(), copy.Address(), 0, VT_UINT);
        FAILED(hr)) {
        throw _com_error(hr);
    }
    return converted->uintVal;
}

// A reference for the caller. The item is the collection's own object, so its interface
// is a cast away; no QueryInterface needed.
template <class ItemInterface, class Object>
void HandOut(Object* item, ItemInterface** result) noexcept {
    item->AddRef();
    *result = item;
}

} // namespace knobset::model
