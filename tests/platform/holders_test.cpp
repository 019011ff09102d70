// The holder family: every kind closes what it holds exactly once, hands it over on
// Detach without closing it, and never closes an empty value.
#include "platform/com_ptr.h"
#include "platform/unique_holder.h"
#include "platform/unique_variant.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using knobset::platform::ComPtr;
using knobset::platform::UniqueHolder;
using knobset::platform::UniqueVariant;

// Values are small integers, 0 is empty; every close is recorded.
std::vector<int> g_closed;

struct RecordingPolicy {
    using Value = int;
    static constexpr Value Empty() noexcept { return 0; }
    static constexpr bool Holds(Value value) noexcept { return value != 0; }
    static void Close(Value value) noexcept { g_closed.push_back(value); }
};
using Holder = UniqueHolder<RecordingPolicy>;

class HolderTest : public ::testing::Test {
protected:
    void SetUp() override { g_closed.clear(); }
};

TEST_F(HolderTest, ClosesOnceAtTheEndOfItsScope) {
    { const Holder held(7); }
    { const Holder empty; }
    EXPECT_EQ(g_closed, std::vector<int>{7});
}

TEST_F(HolderTest, ResetAndPutCloseWhatWasHeldFirst) {
    Holder held(1);
    held.Reset(2);
    EXPECT_EQ(g_closed, std::vector<int>{1});
    *held.Put() = 3;
    EXPECT_EQ(g_closed, (std::vector<int>{1, 2}));
    EXPECT_EQ(held.Get(), 3);
}

TEST_F(HolderTest, DetachAndMovesHandOverWithoutClosing) {
    Holder first(5);
    Holder second(std::move(first));
    EXPECT_FALSE(first);
    Holder third;
    third = std::move(second);
    EXPECT_EQ(third.Detach(), 5);
    EXPECT_FALSE(third);
    EXPECT_TRUE(g_closed.empty());
}

TEST_F(HolderTest, MoveAssignmentClosesTheTargetsValue) {
    Holder target(1);
    target = Holder(2);
    EXPECT_EQ(g_closed, std::vector<int>{1});
    EXPECT_EQ(target.Get(), 2);
}

class Counted final : public IUnknown {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }

    ULONG references = 1; // the test's own
};

TEST(ComPtrTest, CopiesTakeReferencesAndAdoptionDoesNot) {
    Counted object;
    {
        const ComPtr<IUnknown> shared(&object);
        EXPECT_EQ(object.references, 2u);
        ComPtr<IUnknown> copy = shared;
        EXPECT_EQ(object.references, 3u);
        copy = copy;
        EXPECT_EQ(object.references, 3u) << "assigned to itself";
        copy = nullptr;
        EXPECT_EQ(object.references, 2u);
    }
    EXPECT_EQ(object.references, 1u);
    object.AddRef();
    { const auto adopted = ComPtr<IUnknown>::Adopt(&object); }
    EXPECT_EQ(object.references, 1u);
}

TEST(UniqueVariantTest, ClearsWhatItHolds) {
    Counted object;
    {
        UniqueVariant value;
        EXPECT_FALSE(value);
        object.AddRef();
        value->vt = VT_UNKNOWN;
        value->punkVal = &object;
        EXPECT_TRUE(value);
    }
    EXPECT_EQ(object.references, 1u);
}

} // namespace
