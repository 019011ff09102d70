// A same-user peer that pipelines many slow calls on one session: the exporter runs them
// on a bounded number of threads, and every call still gets its reply.
#include "frame_io.h"
#include "protocol.h"

#include "platform/automation.h"
#include "platform/com.h"
#include "platform/com_ptr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using knobset::platform::ComPtr;
using knobset::rpc::FrameHeader;
using knobset::rpc::FrameKind;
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

// The reference that normal marshalling writes after the runtime's header.
knobset::rpc::ObjectReference marshalled(IUnknown* object) {
    ComPtr<IStream> stream;
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()), S_OK);
    EXPECT_EQ(CoMarshalInterface(stream.Get(), IID_IEnumVARIANT, object, MSHCTX_LOCAL, nullptr,
                                 MSHLFLAGS_NORMAL),
              S_OK);
    STATSTG statistics{};
    EXPECT_EQ(stream->Stat(&statistics, STATFLAG_NONAME), S_OK);
    std::vector<BYTE> bytes(static_cast<std::size_t>(statistics.cbSize.QuadPart));
    LARGE_INTEGER start{};
    EXPECT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
    EXPECT_EQ(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr), S_OK);
    const std::size_t header = sizeof(DWORD) + 2 * sizeof(GUID);
    knobset::rpc::ObjectReference reference;
    knobset::rpc::Reader reader(bytes.data() + header, bytes.size() - header);
    EXPECT_TRUE(knobset::rpc::read_reference(reader, reference));
    return reference;
}

class Socket {
public:
    explicit Socket(const std::string& endpoint)
        : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, endpoint.c_str(), endpoint.size() + 1);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        timeval limit{30, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket() { ::close(fd_); }

    bool connected() const { return connected_; }
    HRESULT send(const knobset::rpc::Writer& frame) {
        return knobset::rpc::send_frame(fd_, frame.data());
    }
    // The kind and result of the next frame (a welcome's result is its session id's first
    // bytes, and does not matter).
    HRESULT receive(FrameKind& kind) {
        std::vector<BYTE> payload;
        if (HRESULT result = knobset::rpc::receive_frame(fd_, payload); result != S_OK) {
            return FAILED(result) ? result : E_UNEXPECTED;
        }
        knobset::rpc::Reader reader(payload.data(), payload.size());
        FrameHeader header{};
        HRESULT result = E_UNEXPECTED;
        if (!reader.value(header) || !reader.value(result)) {
            return E_UNEXPECTED;
        }
        kind = header.kind;
        return result;
    }

private:
    int fd_;
    bool connected_ = false;
};

TEST(ExporterThreads, ManyPipelinedSlowCallsStayUnderTheCapAndAllComplete) {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    SlowEnumerator enumerator;
    const knobset::rpc::ObjectReference reference = marshalled(&enumerator);
    Socket peer(reference.endpoint);
    ASSERT_TRUE(peer.connected());
    FrameKind kind{};
    peer.receive(kind);
    ASSERT_EQ(kind, FrameKind::welcome);

    knobset::rpc::Writer claim;
    claim.value(FrameHeader{FrameKind::claim, 1});
    claim.value(reference.object);
    claim.value(reference.kind);
    ASSERT_EQ(peer.send(claim), S_OK);
    ASSERT_EQ(peer.receive(kind), S_OK);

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
    for (; answered < calls; ++answered) {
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
