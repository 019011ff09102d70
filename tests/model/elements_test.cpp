// What the collections' enumerators hand out: one VT_UNKNOWN element per item, in
// position order, holding the item itself; safe for whoever takes the element's type at
// its word (conversions, clearing, the system's IEnumVARIANT proxy).
#include "model_support.h"

#include "platform/com.h"

#include <gtest/gtest.h>

#include <thread>

namespace knobset::model_test {
namespace {

const std::vector<Wide>& Names() {
    static const std::vector<Wide> names = {OLESTR("one"), OLESTR("two"), OLESTR("one"),
                                            OLESTR("")};
    return names;
}

ComPtr<ParamsObject> Params() {
    std::vector<std::pair<Wide, Wide>> keysAndValues;
    for (const Wide& key : Names()) {
        keysAndValues.emplace_back(key, OLESTR("value"));
    }
    return NewParams(keysAndValues);
}

// The identity of the item at position, as get_Item gives it.
template <class Item, class Collection>
ComPtr<IUnknown> IdentityAt(Collection* collection, LONG position) {
    ComPtr<Item> item;
    EXPECT_EQ(collection->get_Item(PositionIndex(position), item.Put()), S_OK);
    ComPtr<IUnknown> identity;
    if (item) {
        EXPECT_EQ(item->QueryInterface(IID_IUnknown, identity.PutVoid()), S_OK);
    }
    return identity;
}

// Every element, fetched in one Next past the end.
std::vector<VARIANT> AllElements(IEnumVARIANT* enumerator) {
    const auto count = static_cast<ULONG>(Names().size());
    std::vector<VARIANT> elements(count + 1);
    for (VARIANT& element : elements) {
        VariantInit(&element);
    }
    ULONG fetched = 0;
    EXPECT_EQ(enumerator->Next(count + 1, elements.data(), &fetched), S_FALSE);
    EXPECT_EQ(fetched, count);
    elements.resize(fetched);
    return elements;
}

template <class Collection>
std::vector<VARIANT> AllElements(Collection* collection) {
    return AllElements(EnumeratorOf(collection).Get());
}

void ClearAll(std::vector<VARIANT>& elements) {
    for (VARIANT& element : elements) {
        EXPECT_EQ(VariantClear(&element), S_OK);
        EXPECT_EQ(element.vt, VT_EMPTY);
    }
}

template <class Item, class Collection>
void ExpectElementTable(Collection* collection, std::vector<VARIANT> elements) {
    ASSERT_EQ(elements.size(), Names().size());
    for (std::size_t position = 0; position < elements.size(); ++position) {
        SCOPED_TRACE(::testing::Message() << "position " << position);
        const VARIANT& element = elements[position];
        ASSERT_EQ(element.vt, VT_UNKNOWN);
        EXPECT_EQ(element.punkVal, IdentityAt<Item>(collection, static_cast<LONG>(position)).Get())
            << "the item's identity, in position order";
        ComPtr<Item> item;
        EXPECT_EQ(element.punkVal->QueryInterface(uuidof<Item>(), item.PutVoid()), S_OK);
        EXPECT_EQ(static_cast<IUnknown*>(item.Get()), element.punkVal);
    }
    ClearAll(elements);
}

TEST(EnumeratorElements, EachIsTheItemAsVtUnknownInPositionOrder) {
    const ComPtr<SectionsObject> sections = SectionsNamed(Names());
    {
        SCOPED_TRACE("sections");
        ExpectElementTable<ITrnKnobsetSection>(sections.Get(), AllElements(sections.Get()));
    }
    const ComPtr<ParamsObject> params = Params();
    {
        SCOPED_TRACE("params");
        ExpectElementTable<ITrnKnobsetParam>(params.Get(), AllElements(params.Get()));
    }
}

template <class Collection>
void ExpectConversionToTextFails(Collection* collection) {
    std::vector<VARIANT> elements = AllElements(collection);
    for (VARIANT& element : elements) {
        Variant converted;
        EXPECT_EQ(VariantChangeType(&converted, &element, 0, VT_BSTR), DISP_E_TYPEMISMATCH);
        EXPECT_EQ(converted->vt, VT_EMPTY);
        // In place as well: the element stays what it was.
        IUnknown* const item = element.punkVal;
        EXPECT_EQ(VariantChangeType(&element, &element, 0, VT_BSTR), DISP_E_TYPEMISMATCH);
        EXPECT_EQ(element.vt, VT_UNKNOWN);
        EXPECT_EQ(element.punkVal, item);
    }
    ClearAll(elements);
}

TEST(EnumeratorElements, ConversionToTextFailsCleanlyAndClearingReleases) {
    const LONG before = LockCount();
    {
        const ComPtr<SectionsObject> sections = SectionsNamed(Names());
        const ComPtr<ParamsObject> params = Params();
        ExpectConversionToTextFails(sections.Get());
        ExpectConversionToTextFails(params.Get());
    }
    EXPECT_EQ(LockCount(), before) << "every element's reference was released";
}

// A host in a single-threaded apartment reaches the enumerator, which has no
// free-threaded marshaler, through the system's IEnumVARIANT proxy.
TEST(EnumeratorElements, NextThroughAMarshalledEnumeratorFromAnApartmentThread) {
    const ComPtr<SectionsObject> sections = SectionsNamed(Names());
    const ComPtr<IEnumVARIANT> enumerator = EnumeratorOf(sections.Get());
    IStream* stream = nullptr;
    ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IEnumVARIANT, enumerator.Get(), &stream),
              S_OK);

    std::vector<ComPtr<IUnknown>> received;
    HRESULT unmarshalled = E_FAIL;
    std::thread host([&] {
        if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
            return;
        }
        {
            ComPtr<IEnumVARIANT> proxy;
            unmarshalled =
                CoGetInterfaceAndReleaseStream(stream, IID_IEnumVARIANT, proxy.PutVoid());
            if (SUCCEEDED(unmarshalled)) {
                std::vector<VARIANT> elements = AllElements(proxy.Get());
                for (VARIANT& element : elements) {
                    EXPECT_EQ(element.vt, VT_UNKNOWN);
                    if (element.vt == VT_UNKNOWN) {
                        received.emplace_back(element.punkVal);
                    }
                }
                ClearAll(elements);
            }
        }
        CoUninitialize();
    });
    host.join();
    ASSERT_EQ(unmarshalled, S_OK);
    ASSERT_EQ(received.size(), Names().size());
    for (std::size_t position = 0; position < received.size(); ++position) {
        // The items aggregate the free-threaded marshaler: the host got them themselves.
        EXPECT_EQ(received[position].Get(),
                  IdentityAt<ITrnKnobsetSection>(sections.Get(), static_cast<LONG>(position)).Get())
            << "position " << position;
    }
}

} // namespace
} // namespace knobset::model_test
