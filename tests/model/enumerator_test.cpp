// The VARIANT enumerator on its own: Next, Skip, Reset and Clone over a copied array.
#include "comclass/enum_variant.h"
#include "counted_unknown.h"
#include "model_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace knobset::model_test {
namespace {

using comclass::EnumVariant;

// An enumerator over copies of the numbers 1 to count (VT_I4).
ComPtr<EnumVariant> NumbersEnumerator(LONG count) {
    std::vector<VARIANT> numbers(static_cast<std::size_t>(count));
    for (LONG i = 0; i < count; ++i) {
        numbers[i] = PositionIndex(i + 1);
    }
    ComPtr<EnumVariant> enumerator = EnumVariant::Create();
    EXPECT_EQ(enumerator->Init(numbers.data(), numbers.data() + numbers.size(), nullptr,
                               comclass::EnumeratorCopyMode),
              S_OK);
    return enumerator;
}

struct Step {
    enum Kind { Next, Skip, Reset } kind;
    ULONG count;
    HRESULT result;
    std::vector<LONG> fetched; // Next: the numbers handed out
};

struct Scenario {
    const char* name;
    LONG elements;
    std::vector<Step> steps;
};

void PrintTo(const Scenario& scenario, std::ostream* out) {
    *out << scenario.name;
}

class EnumeratorScenario : public ::testing::TestWithParam<Scenario> {};

TEST_P(EnumeratorScenario, StepsGiveTheirResults) {
    const Scenario& scenario = GetParam();
    const ComPtr<EnumVariant> enumerator = NumbersEnumerator(scenario.elements);
    int number = 0;
    for (const Step& step : scenario.steps) {
        SCOPED_TRACE(::testing::Message() << "step " << number++);
        if (step.kind == Step::Skip) {
            EXPECT_EQ(enumerator->Skip(step.count), step.result);
        } else if (step.kind == Step::Reset) {
            EXPECT_EQ(enumerator->Reset(), step.result);
        } else {
            std::vector<VARIANT> slots(8);
            ULONG fetched = 99;
            EXPECT_EQ(enumerator->Next(step.count, slots.data(), &fetched), step.result);
            ASSERT_EQ(fetched, step.fetched.size());
            for (ULONG i = 0; i < fetched; ++i) {
                EXPECT_EQ(slots[i].vt, VT_I4);
                EXPECT_EQ(slots[i].lVal, step.fetched[i]);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Enumerator, EnumeratorScenario,
    ::testing::Values(Scenario{"empty",
                               0,
                               {{Step::Next, 1, S_FALSE, {}},
                                {Step::Skip, 1, S_FALSE, {}},
                                {Step::Reset, 0, S_OK, {}},
                                {Step::Next, 1, S_FALSE, {}}}},
                      Scenario{"one at a time",
                               3,
                               {{Step::Next, 1, S_OK, {1}},
                                {Step::Next, 1, S_OK, {2}},
                                {Step::Next, 1, S_OK, {3}},
                                {Step::Next, 1, S_FALSE, {}}}},
                      Scenario{"more than remain",
                               3,
                               {{Step::Next, 5, S_FALSE, {1, 2, 3}}, {Step::Next, 1, S_FALSE, {}}}},
                      Scenario{"exactly what remains",
                               3,
                               {{Step::Skip, 1, S_OK, {}}, {Step::Next, 2, S_OK, {2, 3}}}},
                      Scenario{"zero elements asked",
                               3,
                               {{Step::Next, 0, E_INVALIDARG, {}},
                                {Step::Skip, 0, E_INVALIDARG, {}},
                                {Step::Next, 1, S_OK, {1}}}},
                      Scenario{"skip past the end, then reset",
                               3,
                               {{Step::Skip, 2, S_OK, {}},
                                {Step::Skip, 5, S_FALSE, {}},
                                {Step::Next, 1, S_FALSE, {}},
                                {Step::Reset, 0, S_OK, {}},
                                {Step::Next, 2, S_OK, {1, 2}}}}));

TEST(Enumerator, PointerArgumentsOfNext) {
    const ComPtr<EnumVariant> enumerator = NumbersEnumerator(3);
    VARIANT slots[2];
    ULONG fetched = 7;
    EXPECT_EQ(enumerator->Next(1, nullptr, &fetched), E_POINTER);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(enumerator->Next(2, slots, nullptr), E_POINTER);
    // One element needs no count of what was fetched.
    EXPECT_EQ(enumerator->Next(1, slots, nullptr), S_OK);
    EXPECT_EQ(slots[0].lVal, 1);
}

TEST(Enumerator, NeverInitialisedFails) {
    const ComPtr<EnumVariant> enumerator = EnumVariant::Create();
    VARIANT slot;
    ULONG fetched = 7;
    EXPECT_EQ(enumerator->Next(1, &slot, &fetched), E_FAIL);
    EXPECT_EQ(fetched, 0u);
}

TEST(Enumerator, AnswersOnlyItsInterface) {
    const ComPtr<EnumVariant> enumerator = NumbersEnumerator(1);
    ComPtr<IUnknown> unknown;
    EXPECT_EQ(enumerator->QueryInterface(IID_IUnknown, unknown.PutVoid()), S_OK);
    ComPtr<IEnumVARIANT> same;
    EXPECT_EQ(enumerator->QueryInterface(IID_IEnumVARIANT, same.PutVoid()), S_OK);
    EXPECT_EQ(static_cast<IUnknown*>(same.Get()), unknown.Get());
    for (const IID* refused : {&IID_IMarshal, &IID_IDispatch}) {
        void* answer = reinterpret_cast<void*>(1);
        EXPECT_EQ(enumerator->QueryInterface(*refused, &answer), E_NOINTERFACE);
        EXPECT_EQ(answer, nullptr);
    }
}

TEST(Enumerator, CloneContinuesFromThePositionAndAdvancesAlone) {
    ComPtr<IEnumVARIANT> original(NumbersEnumerator(3).Get());
    VARIANT slots[2];
    ULONG fetched = 0;
    ASSERT_EQ(original->Next(2, slots, &fetched), S_OK);

    ComPtr<IEnumVARIANT> clone;
    ASSERT_EQ(original->Clone(clone.Put()), S_OK);
    ASSERT_EQ(clone->Next(1, slots, &fetched), S_OK);
    EXPECT_EQ(slots[0].lVal, 3);
    EXPECT_EQ(clone->Next(1, slots, &fetched), S_FALSE);
    ASSERT_EQ(clone->Reset(), S_OK);

    // The original has not moved; then it goes, and the clone keeps the array alive.
    ASSERT_EQ(original->Next(1, slots, &fetched), S_OK);
    EXPECT_EQ(slots[0].lVal, 3);
    original.Reset();
    ASSERT_EQ(clone->Next(2, slots, &fetched), S_OK);
    EXPECT_EQ(slots[0].lVal, 1);
    EXPECT_EQ(slots[1].lVal, 2);

    // A clone of a clone shares the same array.
    ComPtr<IEnumVARIANT> second;
    ASSERT_EQ(clone->Clone(second.Put()), S_OK);
    clone.Reset();
    ASSERT_EQ(second->Next(1, slots, &fetched), S_OK);
    EXPECT_EQ(slots[0].lVal, 3);
    EXPECT_EQ(second->Clone(nullptr), E_POINTER);
}

TEST(Enumerator, CopiesAreIndependentOfTheSourceAndReleased) {
    test::CountedUnknown object;
    VARIANT source;
    source.vt = VT_UNKNOWN;
    source.punkVal = &object;
    {
        ComPtr<EnumVariant> enumerator = EnumVariant::Create();
        ASSERT_EQ(enumerator->Init(&source, &source + 1, nullptr, comclass::EnumeratorCopyMode),
                  S_OK);
        EXPECT_EQ(object.references(), 1u) << "the enumerator's own copy";
        Variant handedOut;
        ULONG fetched = 0;
        ASSERT_EQ(enumerator->Next(1, handedOut.Address(), &fetched), S_OK);
        EXPECT_EQ(handedOut->punkVal, &object);
        EXPECT_EQ(object.references(), 2u) << "and the caller's";
    }
    EXPECT_EQ(object.references(), 0u);
}

TEST(Enumerator, FailedCopyAtInitialisationKeepsNothing) {
    test::CountedUnknown object;
    VARIANT source[2];
    source[0].vt = VT_UNKNOWN;
    source[0].punkVal = &object;
    source[1].vt = VT_ILLEGAL; // no type VariantCopy accepts
    ComPtr<EnumVariant> enumerator = EnumVariant::Create();
    EXPECT_EQ(enumerator->Init(source, source + 2, nullptr, comclass::EnumeratorCopyMode),
              DISP_E_BADVARTYPE);
    EXPECT_EQ(object.references(), 0u);
    VARIANT slot;
    EXPECT_EQ(enumerator->Next(1, &slot, nullptr), E_FAIL);
}

// Copies fail for elements marked with -1, to see what Next does with a failed copy.
struct MarkedFailurePolicy : comclass::VariantCopyPolicy {
    static HRESULT Copy(VARIANT* destination, VARIANT* source) noexcept {
        return source->lVal == -1 ? E_OUTOFMEMORY : VariantCopy(destination, source);
    }
};

TEST(Enumerator, FailedCopyInNextClearsThisCallsElements) {
    using Failing = comclass::Enumerator<IEnumVARIANT, VARIANT, MarkedFailurePolicy>;
    VARIANT source[3] = {PositionIndex(1), PositionIndex(-1), PositionIndex(3)};
    ComPtr<Failing> enumerator = Failing::Create();
    ASSERT_EQ(enumerator->Init(source, source + 3, nullptr, comclass::EnumeratorShares), S_OK);
    VARIANT slots[3];
    ULONG fetched = 7;
    EXPECT_EQ(enumerator->Next(3, slots, &fetched), E_OUTOFMEMORY);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(slots[0].vt, VT_EMPTY);
    // The element copied before the failure stays handed out: the marked one is next.
    EXPECT_EQ(enumerator->Next(1, slots, &fetched), E_OUTOFMEMORY);
    ASSERT_EQ(enumerator->Skip(1), S_OK);
    ASSERT_EQ(enumerator->Next(1, slots, &fetched), S_OK);
    EXPECT_EQ(slots[0].lVal, 3);
}

TEST(Enumerator, EveryLiveEnumeratorCountsInTheModule) {
    const LONG before = LockCount();
    ComPtr<IEnumVARIANT> enumerator(NumbersEnumerator(2).Get());
    EXPECT_EQ(LockCount(), before + 1);
    ComPtr<IEnumVARIANT> clone;
    ASSERT_EQ(enumerator->Clone(clone.Put()), S_OK);
    EXPECT_EQ(LockCount(), before + 2);
    enumerator.Reset();
    EXPECT_EQ(LockCount(), before + 2) << "the clone holds the original";
    clone.Reset();
    EXPECT_EQ(LockCount(), before);
}

} // namespace
} // namespace knobset::model_test
