// The two collections: counting, indexing by position or by name, and enumerating.
#include "TrnKnobsetParams.h"
#include "TrnKnobsetSections.h"
#include "comclass/creator.h"
#include "model_support.h"
#include "wine_differences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <random>

namespace knobset::model_test {
namespace {

// The names (and keys) of the fixture, by position.
const std::vector<Wide>& FixtureNames() {
    static const std::vector<Wide> names = {
        OLESTR("first"), OLESTR(""),      OLESTR("third"),         OLESTR("2"), OLESTR("dup"),
        OLESTR("dup"),   OLESTR("Mixed"), Wide(OLESTR("a\0b"), 3), OLESTR(""),
    };
    return names;
}

ComPtr<SectionsObject> FixtureSections() {
    return SectionsNamed(FixtureNames());
}

ComPtr<ParamsObject> FixtureParams() {
    std::vector<std::pair<Wide, Wide>> keysAndValues;
    for (const Wide& key : FixtureNames()) {
        keysAndValues.emplace_back(key, OLESTR("value"));
    }
    return NewParams(keysAndValues);
}

// A position of the fixture, or a failure.
struct Expect {
    HRESULT result;
    LONG position = -1;
};
constexpr Expect At(LONG position) {
    return {S_OK, position};
}
constexpr Expect Fails(HRESULT result) {
    return {result};
}

struct IndexCase {
    const char* name;
    VARTYPE vt;
    double number;            // for numeric kinds
    std::optional<Wide> text; // for string kinds; none is a null BSTR
    Expect sections;
    Expect params;
};

void PrintTo(const IndexCase& c, std::ostream* out) {
    *out << c.name;
}

// An index VARIANT of the case, with the string it points at.
class Index {
public:
    explicit Index(const IndexCase& c) {
        if (c.text) {
            m_text.Reset(SysAllocStringLen(c.text->data(), static_cast<UINT>(c.text->size())));
        }
        VariantInit(&m_value);
        m_value.vt = c.vt;
        switch (c.vt) {
        case VT_BSTR:
            m_value.bstrVal = m_text.Get();
            break;
        case VT_BSTR | VT_BYREF:
            m_value.pbstrVal = m_text.Address();
            break;
        case VT_I2:
            m_value.iVal = static_cast<SHORT>(c.number);
            break;
        case VT_I4:
            m_value.lVal = static_cast<LONG>(c.number);
            break;
        case VT_UINT:
            m_value.uintVal = static_cast<UINT>(c.number);
            break;
        case VT_R8:
            m_value.dblVal = c.number;
            break;
        default:
            break;
        }
    }
    Index(const Index&) = delete;
    Index& operator=(const Index&) = delete;
    const VARIANT& value() const { return m_value; }

private:
    knobset::platform::UniqueBstr m_text;
    VARIANT m_value;
};

template <class Item, class Collection>
void ExpectIndexFinds(Collection* collection, const VARIANT& index, Expect expect) {
    ComPtr<Item> found;
    EXPECT_EQ(collection->get_Item(index, found.Put()), expect.result);
    if (expect.result != S_OK) {
        EXPECT_FALSE(found) << "a failure leaves the out-pointer null";
        return;
    }
    ComPtr<Item> atPosition;
    ASSERT_EQ(collection->get_Item(PositionIndex(expect.position), atPosition.Put()), S_OK);
    EXPECT_EQ(found.Get(), atPosition.Get()) << "expected position " << expect.position;
}

class GetItem : public ::testing::TestWithParam<IndexCase> {};

TEST_P(GetItem, FindsInBothCollections) {
    const IndexCase& c = GetParam();
    const Index index(c);
    {
        SCOPED_TRACE("sections");
        ExpectIndexFinds<ITrnKnobsetSection>(FixtureSections().Get(), index.value(), c.sections);
    }
    {
        SCOPED_TRACE("params");
        ExpectIndexFinds<ITrnKnobsetParam>(FixtureParams().Get(), index.value(), c.params);
    }
}

constexpr VARTYPE kByRefBstr = VT_BSTR | VT_BYREF;

INSTANTIATE_TEST_SUITE_P(
    Collections, GetItem,
    ::testing::Values(
        IndexCase{"I4 0", VT_I4, 0, {}, At(0), At(0)},
        IndexCase{"I2 2", VT_I2, 2, {}, At(2), At(2)},
        IndexCase{"R8 2.0", VT_R8, 2.0, {}, At(2), At(2)},
        IndexCase{"UINT 8", VT_UINT, 8, {}, At(8), At(8)},
        IndexCase{"EMPTY is 0", VT_EMPTY, 0, {}, At(0), At(0)},
        IndexCase{"I4 count", VT_I4, 9, {}, Fails(E_INVALIDARG), Fails(E_INVALIDARG)},
        IndexCase{"NULL", VT_NULL, 0, {}, Fails(DISP_E_TYPEMISMATCH), Fails(DISP_E_TYPEMISMATCH)},
        IndexCase{"BSTR 2 is a name", VT_BSTR, 0, Wide(OLESTR("2")), At(3), At(3)},
        IndexCase{"by-reference BSTR 2 is a position", kByRefBstr, 0, Wide(OLESTR("2")), At(2),
                  At(2)},
        IndexCase{"by-reference BSTR that is no number", kByRefBstr, 0, Wide(OLESTR("dup")),
                  Fails(DISP_E_TYPEMISMATCH), Fails(DISP_E_TYPEMISMATCH)},
        IndexCase{"duplicates give the lower position", VT_BSTR, 0, Wide(OLESTR("dup")), At(4),
                  At(4)},
        IndexCase{"case matters", VT_BSTR, 0, Wide(OLESTR("mixed")), Fails(E_INVALIDARG),
                  Fails(E_INVALIDARG)},
        IndexCase{"exact case", VT_BSTR, 0, Wide(OLESTR("Mixed")), At(6), At(6)},
        IndexCase{"no such name", VT_BSTR, 0, Wide(OLESTR("fourth")), Fails(E_INVALIDARG),
                  Fails(E_INVALIDARG)},
        IndexCase{"index up to its NUL", VT_BSTR, 0, Wide(OLESTR("third\0zz"), 8), At(2), At(2)},
        // A section's name counts up to its NUL too; a param's key counts whole.
        IndexCase{"item up to its NUL", VT_BSTR, 0, Wide(OLESTR("a")), At(7), Fails(E_INVALIDARG)},
        IndexCase{"empty", VT_BSTR, 0, Wide(), At(1), At(1)},
        IndexCase{"null", VT_BSTR, 0, std::nullopt, At(1), Fails(E_INVALIDARG)}));

// A host may mark any NUL-terminated string VT_BSTR: the lookup reads it up to its NUL
// and never the length prefix a real BSTR would have before it.
struct PlainTextCase {
    const char* name;
    std::vector<OLECHAR> before; // units in the same array before the text
    Wide text;
    Expect sections;
    Expect params;
};

void PrintTo(const PlainTextCase& c, std::ostream* out) {
    *out << c.name;
}

class PlainTextIndex : public ::testing::TestWithParam<PlainTextCase> {};

TEST_P(PlainTextIndex, FindsAsItsTextSays) {
    const PlainTextCase& c = GetParam();
    // On the heap, so that a read before the array's start is seen by the sanitizer.
    const std::size_t size = c.before.size() + c.text.size() + 1;
    const std::unique_ptr<OLECHAR[]> array(new OLECHAR[size]);
    std::copy(c.before.begin(), c.before.end(), array.get());
    std::copy(c.text.begin(), c.text.end(), array.get() + c.before.size());
    array[size - 1] = OLECHAR{};
    const VARIANT index = NameIndex(array.get() + c.before.size());
    {
        SCOPED_TRACE("sections");
        ExpectIndexFinds<ITrnKnobsetSection>(FixtureSections().Get(), index, c.sections);
    }
    {
        SCOPED_TRACE("params");
        ExpectIndexFinds<ITrnKnobsetParam>(FixtureParams().Get(), index, c.params);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Collections, PlainTextIndex,
    ::testing::Values(
        PlainTextCase{"at the start of its array", {}, OLESTR("third"), At(2), At(2)},
        PlainTextCase{
            "after units that would read as length 0", {0, 0}, OLESTR("third"), At(2), At(2)},
        PlainTextCase{
            "after units that would read as length 2", {4, 0}, OLESTR("third"), At(2), At(2)},
        PlainTextCase{"after units that would read as a huge length",
                      {0xFFFF, 0x7FFF},
                      OLESTR("Mixed"),
                      At(6),
                      At(6)},
        PlainTextCase{"a name up to its NUL, not a whole key",
                      {6, 0},
                      OLESTR("a"),
                      At(7),
                      Fails(E_INVALIDARG)},
        PlainTextCase{"empty", {OLESTR('x'), OLESTR('x')}, Wide(), At(1), At(1)}));

TEST(Collections, NegativePositionOverflows) {
    IndexCase c{"I4 -1", VT_I4, -1, {}, Fails(DISP_E_OVERFLOW), Fails(DISP_E_OVERFLOW)};
    if (knobset::testing::wine_differs(
            knobset::testing::WineDifference::VariantSignChangeWithinOneWidthSucceeds)) {
        // The conversion keeps the bits: a position far past the end.
        c.sections = c.params = Fails(E_INVALIDARG);
    }
    const Index index(c);
    ExpectIndexFinds<ITrnKnobsetSection>(FixtureSections().Get(), index.value(), c.sections);
    ExpectIndexFinds<ITrnKnobsetParam>(FixtureParams().Get(), index.value(), c.params);
}

// What the lookup must match: the first item, in position order, whose name (sections:
// up to its NUL) equals the index up to its NUL.
std::optional<LONG> ScanFor(const std::vector<Wide>& names, const Wide& index, bool wholeNames) {
    const Wide wanted = index.substr(0, index.find(OLECHAR{}));
    for (std::size_t i = 0; i < names.size(); ++i) {
        const Wide name = wholeNames ? names[i] : names[i].substr(0, names[i].find(OLECHAR{}));
        if (name == wanted) {
            return static_cast<LONG>(i);
        }
    }
    return std::nullopt;
}

// Names of random lengths below a bound, over a small alphabet.
struct RandomNames {
    std::mt19937 random;
    Wide alphabet;
    std::size_t lengthBound;

    Wide Next() {
        Wide name;
        for (std::size_t length = random() % lengthBound; length > 0; --length) {
            name.push_back(alphabet[random() % alphabet.size()]);
        }
        return name;
    }
    std::vector<Wide> Many(int count) {
        std::vector<Wide> names;
        for (int i = 0; i < count; ++i) {
            names.push_back(Next());
        }
        return names;
    }
};

// Sections named names and params keyed names each answer every query as a scan does.
void ExpectLookupsMatchAScan(const std::vector<Wide>& names, const std::vector<Wide>& queries) {
    std::vector<std::pair<Wide, Wide>> keysAndValues;
    for (const Wide& name : names) {
        keysAndValues.emplace_back(name, OLESTR(""));
    }
    const ComPtr<SectionsObject> sections = SectionsNamed(names);
    const ComPtr<ParamsObject> params = NewParams(keysAndValues);
    for (const Wide& wanted : queries) {
        const Bstr text = BstrOf(wanted);
        const VARIANT index = NameIndex(text.Get());
        const auto inSections = ScanFor(names, wanted, false);
        const auto inParams = ScanFor(names, wanted, true);
        ExpectIndexFinds<ITrnKnobsetSection>(sections.Get(), index,
                                             inSections ? At(*inSections) : Fails(E_INVALIDARG));
        ExpectIndexFinds<ITrnKnobsetParam>(params.Get(), index,
                                           inParams ? At(*inParams) : Fails(E_INVALIDARG));
    }
}

TEST(Collections, LookupByNameMatchesAScanOfManyItems) {
    // Short names over a small alphabet: many duplicates, every growth of the index.
    RandomNames random{std::mt19937(7), Wide(OLESTR("ab")) + OLECHAR{} + OLESTR("c"), 4};
    const std::vector<Wide> names = random.Many(3000);
    ExpectLookupsMatchAScan(names, random.Many(500));
}

TEST(Collections, LookupByNameMatchesAScanOfLongerNames) {
    // Names of every length to three words and a part of the hash's packing, over two
    // units and a NUL, so that names share long prefixes and differ in their last units.
    RandomNames random{std::mt19937(11), Wide(OLESTR("a")) + OLECHAR{} + OLESTR("b"), 14};
    const std::vector<Wide> names = random.Many(2000);
    std::vector<Wide> queries = random.Many(500);
    for (int i = 0; i < 500; ++i) {
        queries.push_back(names[random.random() % names.size()]); // names that are there
    }
    ExpectLookupsMatchAScan(names, queries);
}

TEST(Collections, RoomMadeAheadChangesNoLookup) {
    // Too little room, then more than is used, then room again once filled: the index
    // is rebuilt over keys already in it, and duplicates still answer the first.
    std::vector<std::pair<Wide, Wide>> keysAndValues;
    for (int i = 0; i < 200; ++i) {
        keysAndValues.emplace_back(Wide(OLESTR("k")) + static_cast<OLECHAR>(u'a' + i % 50),
                                   Wide(1, static_cast<OLECHAR>(u'0' + i % 10)));
    }
    ComPtr<ParamsObject> params;
    ASSERT_EQ(comclass::MakeComObject(params), S_OK);
    params->Reserve(3);
    for (std::size_t i = 0; i < keysAndValues.size(); ++i) {
        if (i == 10) {
            params->Reserve(1000);
        }
        if (i == 150) {
            params->Reserve(5);
        }
        params->AddParam(keysAndValues[i].first, keysAndValues[i].second);
    }
    for (int i = 0; i < 50; ++i) {
        const Bstr key = BstrOf(keysAndValues[static_cast<std::size_t>(i)].first);
        ExpectIndexFinds<ITrnKnobsetParam>(params.Get(), NameIndex(key.Get()), At(i));
    }
    const Bstr missing = BstrOf(OLESTR("k"));
    ExpectIndexFinds<ITrnKnobsetParam>(params.Get(), NameIndex(missing.Get()), Fails(E_INVALIDARG));
}

TEST(Collections, EmptyCollectionFindsNothing) {
    const ComPtr<SectionsObject> sections = NewSections();
    EXPECT_EQ(CountOf(sections.Get()), 0);
    ComPtr<ITrnKnobsetSection> section;
    EXPECT_EQ(sections->get_Item(PositionIndex(0), section.Put()), E_INVALIDARG);
    const Bstr empty = BstrOf(OLESTR(""));
    EXPECT_EQ(sections->get_Item(NameIndex(empty.Get()), section.Put()), E_INVALIDARG);
    EXPECT_EQ(sections->get_Item(NameIndex(nullptr), section.Put()), E_INVALIDARG);

    ComPtr<IUnknown> unknown;
    ASSERT_EQ(sections->get__NewEnum(unknown.Put()), S_OK);
    ComPtr<IEnumVARIANT> enumerator;
    ASSERT_EQ(unknown.As(enumerator), S_OK);
    Variant element;
    ULONG fetched = 7;
    EXPECT_EQ(enumerator->Next(1, element.Address(), &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
}

TEST(Collections, CreatedByAHostTheyStayEmpty) {
    ComPtr<ITrnKnobsetSections> sections;
    ASSERT_EQ(comclass::InstanceCreator<CTrnKnobsetSections>::CreateInstance(
                  nullptr, uuidof<ITrnKnobsetSections>(), sections.PutVoid()),
              S_OK);
    EXPECT_EQ(CountOf(sections.Get()), 0);
    ComPtr<ITrnKnobsetParams> params;
    ASSERT_EQ(comclass::InstanceCreator<CTrnKnobsetParams>::CreateInstance(
                  nullptr, uuidof<ITrnKnobsetParams>(), params.PutVoid()),
              S_OK);
    EXPECT_EQ(CountOf(params.Get()), 0);
}

TEST(Collections, NullOutPointersAreRefused) {
    const ComPtr<SectionsObject> sections = FixtureSections();
    const ComPtr<ParamsObject> params = FixtureParams();
    EXPECT_EQ(sections->get_Count(nullptr), E_POINTER);
    EXPECT_EQ(sections->get__NewEnum(nullptr), E_POINTER);
    EXPECT_EQ(sections->get_Item(PositionIndex(0), nullptr), E_POINTER);
    EXPECT_EQ(params->get_Count(nullptr), E_POINTER);
    EXPECT_EQ(params->get__NewEnum(nullptr), E_POINTER);
    EXPECT_EQ(params->get_Item(PositionIndex(0), nullptr), E_POINTER);
}

// The element at position of an enumerator, as the item it carries.
template <class Item>
ComPtr<Item> Element(IEnumVARIANT* enumerator) {
    Variant element;
    ULONG fetched = 0;
    EXPECT_EQ(enumerator->Next(1, element.Address(), &fetched), S_OK);
    EXPECT_EQ(element->vt, VT_UNKNOWN);
    ComPtr<Item> item;
    if (element->vt == VT_UNKNOWN && element->punkVal) {
        EXPECT_EQ(
            element->punkVal->QueryInterface(uuidof<Item>(), reinterpret_cast<void**>(item.Put())),
            S_OK);
    }
    return item;
}

TEST(Collections, EnumeratorIsASnapshotThatKeepsItsItems) {
    ComPtr<ParamsObject> params = NewParams({{OLESTR("one"), OLESTR("1")}});
    const ComPtr<IEnumVARIANT> before = EnumeratorOf(params.Get());
    params->AddParam(OLESTR("two"), OLESTR("2"));
    const ComPtr<IEnumVARIANT> after = EnumeratorOf(params.Get());
    params.Reset();

    // The collection is gone; the elements still hold their params.
    EXPECT_EQ(Read(Element<ITrnKnobsetParam>(before.Get()).Get(), &ITrnKnobsetParam::get_Key),
              "one");
    Variant element;
    EXPECT_EQ(before->Next(1, element.Address(), nullptr), S_FALSE) << "appended later: not shown";
    EXPECT_EQ(Read(Element<ITrnKnobsetParam>(after.Get()).Get(), &ITrnKnobsetParam::get_Key),
              "one");
    EXPECT_EQ(Read(Element<ITrnKnobsetParam>(after.Get()).Get(), &ITrnKnobsetParam::get_Key),
              "two");
}

TEST(Collections, EnumeratorCountsAndItsElementsGoWithIt) {
    const LONG before = LockCount();
    {
        ComPtr<ParamsObject> params = NewParams({{OLESTR("k"), OLESTR("v")}});
        const ComPtr<IEnumVARIANT> enumerator = EnumeratorOf(params.Get());
        params.Reset();
        EXPECT_EQ(LockCount(), before + 2) << "the enumerator and the param it carries";
    }
    EXPECT_EQ(LockCount(), before);
}

} // namespace
} // namespace knobset::model_test
