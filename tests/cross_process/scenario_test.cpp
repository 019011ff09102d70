// A child process reads a configuration the parent holds, and the parent one the child
// holds, through the proxies and stubs (on Windows the system's runtime and widl's
// proxies); each must see what a reader in process sees.
#include "child_process.h"
#include "marshalled_bytes.h"
#include "served_configuration.h"
#include "walk.h"

#include "knobset/host.h"
#include "wine_differences.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

using knobset::Ref;
using knobset::test::child_program;
using knobset::test::ChildProcess;
using knobset::test::kBasicConfiguration;
using knobset::test::kSystemProxies;

// What the system's proxies answer for a null [out] pointer (RPC_X_NULL_REF_POINTER);
// ours answer E_POINTER, as the object does in process.
constexpr HRESULT null_reference_refused = static_cast<HRESULT>(0x800706F4);

TEST(CrossProcess, ChildReadsWhatTheParentReadsInProcess) {
    std::string expected;
    std::string marshalled;
    {
        // This holder is gone before the child starts. The marshalled data has its own reference
        // to the object, so the child can still unmarshal it.
        const knobset::Configuration configuration =
            knobset::Configuration::load(kBasicConfiguration);
        // The calls with null out-pointers are left out under the system's proxies, whose refusal
        // code differs from the object's own and would make the texts unequal.
        expected = knobset::test::walk(configuration.get(), !kSystemProxies);
        marshalled = knobset::test::marshal_to_text(configuration.get(), IID_ITrnKnobset);
    }
    ASSERT_FALSE(marshalled.empty());
    ChildProcess child({child_program(), kSystemProxies ? "walk-values" : "walk"});
    child.write_line(marshalled);
    const std::string seen = child.read_all();
    EXPECT_EQ(child.wait(), 0);
    EXPECT_EQ(seen, expected);
    // Two walks that both read nothing would also be equal; a section name in the text shows that
    // there was something to compare.
    EXPECT_NE(expected.find("General"), std::string::npos);
}

TEST(CrossProcess, ParentReadsThroughProxiesWhatTheChildServes) {
    knobset::test::ServedConfiguration served;
    // An ASSERT inside connect() only returns from connect(). The macro here ends the test as
    // well, before remote() is used without an object behind it.
    ASSERT_NO_FATAL_FAILURE(served.connect());
    ITrnKnobset* const remote = served.remote();
    const knobset::Configuration local = knobset::Configuration::load(kBasicConfiguration);
    EXPECT_EQ(knobset::test::walk(remote, !kSystemProxies),
              knobset::test::walk(local.get(), !kSystemProxies));
    if (kSystemProxies) {
        EXPECT_EQ(remote->get_Sections(nullptr), null_reference_refused);
    }
    // The same identity for every unmarshalling of the object.
    Ref<IUnknown> first;
    // COM identifies an object by its IUnknown pointer, so two queries for it have to give the
    // same address through a proxy too.
    Ref<IUnknown> second;
    remote->QueryInterface(IID_IUnknown, first.put_void());
    remote->QueryInterface(IID_IUnknown, second.put_void());
    EXPECT_EQ(first.get(), second.get());
}

// An enumerator whose Skip fails with error information, as the server's methods do
// when the DOM fails them.
class FailingEnumerator final : public IEnumVARIANT {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || riid == IID_IEnumVARIANT) {
            // The pointer handed out counts as a reference of the caller's, who gives it back with
            // Release.
            AddRef();
            *object = static_cast<IEnumVARIANT*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    // Counts without deleting at zero, because the test keeps the object on its stack.
    ULONG STDMETHODCALLTYPE Release() override { return --references_; }
    HRESULT STDMETHODCALLTYPE Next(ULONG, VARIANT*, ULONG* fetched) override {
        if (fetched) {
            *fetched = 0;
        }
        // S_FALSE with a count of zero tells the caller that the sequence has ended; fetched may
        // be null.
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG) override {
        Ref<ICreateErrorInfo> created;
        CreateErrorInfo(created.put());
        created->SetDescription(const_cast<LPOLESTR>(OLESTR("no more knobs")));
        created->SetSource(const_cast<LPOLESTR>(OLESTR("FailingEnumerator")));
        Ref<IErrorInfo> info;
        created->QueryInterface(IID_IErrorInfo, info.put_void());
        // Error information belongs to the calling thread, so it is set here, in the thread that
        // runs Skip, just before the failure is returned for COM to pick up.
        SetErrorInfo(0, info.get());
        return E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE Reset() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** copy) override {
        *copy = nullptr;
        return E_NOTIMPL;
    }
    ULONG references() const { return references_; }

private:
    // Starts at zero, not one: the test's own use is not counted, so zero means that nobody
    // outside holds the object. Atomic because COM may call in from several threads.
    std::atomic<ULONG> references_{0};
};

TEST(CrossProcess, ErrorInformationTravelsBackWithTheFailure) {
    FailingEnumerator enumerator;
    ChildProcess child({child_program(), "skip"});
    child.write_line(knobset::test::marshal_to_text(&enumerator, IID_IEnumVARIANT));
    EXPECT_EQ(child.read_line(), knobset::testing::wine_differs(
                                     knobset::testing::WineDifference::ErrorInfoStaysWithTheObject)
                                     ? "0x80004005 [ | ]"
                                     : "0x80004005 [no more knobs | FailingEnumerator]");
    EXPECT_EQ(child.wait(), 0);
    // The last references can go a little after the child has exited, so the count is polled every
    // 10 ms for up to 10 s. The wait also keeps the enumerator on the stack while COM may still
    // release it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (enumerator.references() != 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(enumerator.references(), 0u);
}

} // namespace
