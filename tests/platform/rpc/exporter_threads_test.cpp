// A same-user peer that pipelines many slow calls on one session: the exporter runs them
// on a bounded number of threads, and every call still gets its reply.
#include "raw_session.h"

#include "platform/automation.h"
#include "platform/com.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <dirent.h>
#include <thread>

namespace {

using knobset::rpc::FrameHeader;
using knobset::rpc::FrameKind;
using knobset::test::marshal_for_peer;
using knobset::test::RawSession;
using namespace std::chrono_literals;

constexpr std::size_t call_cap = 64; // the exporter's
constexpr ULONG next_slot = 3;       // IEnumVARIANT::Next, after IUnknown's three

// An enumerator whose Next takes a while and yields nothing.
class SlowEnumerator final : public IEnumVARIANT {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (riid != IID_IUnknown && riid != IID_IEnumVARIANT) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        *object = static_cast<IEnumVARIANT*>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override { return --references_; }
    HRESULT STDMETHODCALLTYPE Next(ULONG, VARIANT*, ULONG* fetched) override {
        std::this_thread::sleep_for(30ms);
        if (fetched) {
            *fetched = 0;
        }
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE Reset() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** copy) override {
        *copy = nullptr;
        return E_NOTIMPL;
    }

    ULONG references() const { return references_; }

private:
    std::atomic<ULONG> references_{1};
};

std::size_t thread_count() {
    std::size_t count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* task = ::readdir(tasks)) {
            count += task->d_name[0] != '.';
        }
        ::closedir(tasks);
    }
    return count;
}

TEST(ExporterThreads, ManyPipelinedSlowCallsStayUnderTheCapAndAllComplete) {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    SlowEnumerator enumerator;
    const knobset::rpc::ObjectReference reference =
        marshal_for_peer(&enumerator, IID_IEnumVARIANT, MSHLFLAGS_NORMAL).reference;
    RawSession peer(reference.endpoint);
    ASSERT_TRUE(peer.connected());
    ASSERT_EQ(peer.claim(reference), S_OK);

    const std::size_t before = thread_count();
    std::atomic<bool> calling{true};
    std::atomic<std::size_t> most{0};
    std::thread watcher([&] {
        while (calling) {
            const std::size_t now = thread_count();
            if (now > most) {
                most = now;
            }
            std::this_thread::sleep_for(2ms);
        }
    });

    constexpr std::uint32_t calls = 4 * call_cap;
    for (std::uint32_t call = 1; call <= calls; ++call) {
        knobset::rpc::Writer frame;
        frame.value(FrameHeader{FrameKind::call, 1 + call});
        frame.value(reference.object);
        frame.value(IID_IEnumVARIANT);
        frame.value(next_slot);
        frame.value(ULONG{1});
        frame.value(BYTE{1}); // with elements
        frame.value(BYTE{1}); // with the count fetched
        ASSERT_EQ(peer.send(frame), S_OK);
    }
    std::uint32_t answered = 0;
    for (FrameKind kind{}; answered < calls; ++answered) {
        if (peer.receive(kind) != S_OK || kind != FrameKind::reply) {
            break;
        }
    }
    calling = false;
    watcher.join();
    EXPECT_EQ(answered, calls);
    // The calls' threads, the reader and this test's watcher.
    EXPECT_LE(most.load(), before + call_cap + 2) << "threads before the calls: " << before;

    // The object lives on this stack: the exporter lets go of it before it goes.
    EXPECT_EQ(CoDisconnectObject(&enumerator, 0), S_OK);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (enumerator.references() != 1 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(enumerator.references(), 1u);
    CoUninitialize();
}

} // namespace
