// What the two collections share: the snapshot enumerator, positions from an index
// VARIANT, and handing an item to the caller.
#pragma once

#include "comclass/atl_exception.h"
#include "comclass/com_error.h"
#include "comclass/enum_variant.h"
#include "item_list.h"
#include "result_throw.h"
#include "scoped_variant.h"

#include <memory>
#include <new>

namespace knobset::model {

// Each element is VT_UNKNOWN carrying the item's identity with a reference of its own; a
// host asks it for the item's interface. Not VT_DISPATCH: the items answer no IDispatch,
// and whoever believes the type (VariantChangeType, the IEnumVARIANT proxy) would call
// through slots the item does not have. The enumerator owns a copy of the snapshot;
// items appended later do not show in it.
template <class Item>
void NewEnumerator(const ItemList<Item>& items, IUnknown** enumerator) {
    std::unique_ptr<VariantArray> snapshot;
    try {
        snapshot = std::make_unique<VariantArray>(items.Count());
    } catch (const std::bad_alloc&) {
        throw CAtlException(E_OUTOFMEMORY);
    }
    for (std::size_t i = 0; i < items.Count(); ++i) {
        VARIANT element; // borrowed: the collection's reference keeps the item alive
        element.vt = VT_UNKNOWN;
        element.punkVal = items.At(i)->GetIdentity();
        if (const HRESULT hr = VariantCopy(snapshot->begin() + i, &element); FAILED(hr)) {
            throw CAtlException(hr);
        }
    }
    const comclass::ComPtr<comclass::EnumVariant> created = comclass::EnumVariant::Create();
    ThrowIfFailed(
        created->Init(snapshot->begin(), snapshot->end(), nullptr, comclass::EnumeratorCopyMode));
    ThrowIfFailed(created->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(enumerator)));
}

// A position index: anything VariantChangeType turns into VT_UINT. A copy or conversion
// that fails is raised as _com_error.
inline UINT PositionOf(VARIANT& index) {
    ScopedVariant copy;
    if (const HRESULT hr = VariantCopy(copy.get(), &index); FAILED(hr)) {
        throw _com_error(hr);
    }
    if ((*copy).vt == VT_UINT) {
        return (*copy).uintVal;
    }
    ScopedVariant converted;
    if (const HRESULT hr = VariantChangeType(converted.get(), copy.get(), 0, VT_UINT); FAILED(hr)) {
        throw _com_error(hr);
    }
    return (*converted).uintVal;
}

// A reference for the caller, through QueryInterface; its failure is thrown.
template <class ItemInterface, class Object>
void HandOut(Object* item, ItemInterface** result) {
    ThrowIfFailed(item->QueryInterface(uuidof<ItemInterface>(), reinterpret_cast<void**>(result)));
}

} // namespace knobset::model
