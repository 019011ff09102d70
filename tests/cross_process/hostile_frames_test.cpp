// Frames no proxy writes, sent straight to an exporter: each is refused with an RPC
// error, the malformed ones end their connection, and the exporter goes on serving.
#include "counted_unknown.h"
#include "marshalled_bytes.h"
#include "protocol.h"

#include "knobset/host.h"
#include "platform/com_ptr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using knobset::rpc::FrameHeader;
using knobset::rpc::FrameKind;

const std::string fixture = std::string(KNOBSET_TEST_DATA) + "/xml/basic.xml";

// What marshalled data names: the exporter's socket and the object.
struct Exported {
    std::string endpoint;
    std::uint64_t object = 0;
};

Exported parse(const std::string& text) {
    const std::string bytes = knobset::test::from_hex(text);
    // The runtime's header (signature, IID, unmarshaller), then the object reference.
    const std::size_t at = sizeof(DWORD) + 2 * sizeof(GUID);
    knobset::rpc::Reader reader(bytes.data() + at, bytes.size() - at);
    knobset::rpc::ObjectReference reference;
    EXPECT_TRUE(knobset::rpc::read_reference(reader, reference));
    return {reference.endpoint, reference.object};
}

class RawConnection {
public:
    explicit RawConnection(const std::string& endpoint) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, endpoint.c_str(), endpoint.size() + 1);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        timeval limit{10, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;
    ~RawConnection() { ::close(fd_); }

    bool connected() const { return connected_; }

    void send(const void* data, std::size_t size) { ::send(fd_, data, size, MSG_NOSIGNAL); }
    void send_frame(const std::vector<BYTE>& payload) {
        const auto length = static_cast<std::uint32_t>(payload.size());
        send(&length, sizeof length);
        send(payload.data(), payload.size());
    }
    void end_output() { ::shutdown(fd_, SHUT_WR); }

    // The next frame's payload; nothing at the end of the stream.
    std::optional<std::vector<BYTE>> receive() {
        std::uint32_t length = 0;
        if (!read(&length, sizeof length) || length > (1u << 20)) {
            return std::nullopt;
        }
        std::vector<BYTE> payload(length);
        if (!read(payload.data(), length)) {
            return std::nullopt;
        }
        return payload;
    }
    // The result of the next reply.
    std::optional<HRESULT> reply() {
        const auto payload = receive();
        HRESULT result = S_OK;
        if (!payload || payload->size() < sizeof(FrameHeader) + sizeof result) {
            return std::nullopt;
        }
        std::memcpy(&result, payload->data() + sizeof(FrameHeader), sizeof result);
        return result;
    }
    bool closed_by_peer() { return !receive().has_value(); }

private:
    bool read(void* data, std::size_t size) {
        auto* bytes = static_cast<BYTE*>(data);
        while (size > 0) {
            const ssize_t got = ::recv(fd_, bytes, size, 0);
            if (got <= 0) {
                return false;
            }
            bytes += got;
            size -= static_cast<std::size_t>(got);
        }
        return true;
    }

    int fd_ = -1;
    bool connected_ = false;
};

std::vector<BYTE> frame(FrameKind kind, std::uint64_t object, const IID& iid,
                        std::optional<ULONG> method, const std::vector<BYTE>& arguments = {}) {
    knobset::rpc::Writer writer;
    writer.value(FrameHeader{kind, 7});
    writer.value(object);
    writer.value(iid);
    if (method) {
        writer.value(*method);
    }
    writer.bytes(arguments.data(), arguments.size());
    return writer.data();
}

class HostileFrames : public ::testing::Test {
protected:
    void SetUp() override {
        marshalled_ = knobset::test::marshal_to_text(configuration_.get(), IID_ITrnKnobset);
        exported_ = parse(marshalled_);
        ASSERT_FALSE(exported_.endpoint.empty());
    }
    void TearDown() override {
        // The exporter still answers a well-formed query on a fresh connection.
        RawConnection probe(exported_.endpoint);
        ASSERT_TRUE(probe.receive().has_value()); // welcome
        probe.send_frame(
            frame(FrameKind::query, exported_.object, IID_ITrnKnobsetSections, std::nullopt));
        EXPECT_EQ(probe.reply(), E_NOINTERFACE);
        probe.send_frame(frame(FrameKind::query, exported_.object, IID_ITrnKnobset, std::nullopt));
        EXPECT_EQ(probe.reply(), S_OK);
        // Nobody unmarshalled the data: its reference goes back now, not when it expires.
        EXPECT_EQ(knobset::test::release_from_text(marshalled_), S_OK);
    }

    const knobset::Configuration configuration_ = knobset::Configuration::load(fixture);
    std::string marshalled_;
    Exported exported_;
};

TEST_F(HostileFrames, WellFormedButWrongRequestsAreAnsweredAndTheConnectionStays) {
    RawConnection raw(exported_.endpoint);
    ASSERT_TRUE(raw.receive().has_value());
    struct Case {
        const char* what;
        std::vector<BYTE> payload;
        HRESULT expected;
    };
    const Case cases[] = {
        {"unknown object id", frame(FrameKind::call, 999999, IID_ITrnKnobset, 3),
         RPC_E_DISCONNECTED},
        {"interface the object lacks", frame(FrameKind::call, exported_.object, IID_IDispatch, 3),
         E_NOINTERFACE},
        {"method past the interface", frame(FrameKind::call, exported_.object, IID_ITrnKnobset, 99),
         RPC_E_INVALIDMETHOD},
        {"IUnknown's own slot", frame(FrameKind::call, exported_.object, IID_ITrnKnobset, 1),
         RPC_E_INVALIDMETHOD},
    };
    for (const Case& each : cases) {
        raw.send_frame(each.payload);
        EXPECT_EQ(raw.reply(), std::optional<HRESULT>(each.expected)) << each.what;
    }
}

TEST_F(HostileFrames, MalformedFramesAreRefusedAndEndTheConnection) {
    struct Case {
        const char* what;
        std::vector<BYTE> bytes; // sent as they are, length included
        HRESULT expected;
    };
    auto with_length = [](const std::vector<BYTE>& payload) {
        const auto length = static_cast<std::uint32_t>(payload.size());
        std::vector<BYTE> bytes(sizeof length);
        std::memcpy(bytes.data(), &length, sizeof length);
        bytes.insert(bytes.end(), payload.begin(), payload.end());
        return bytes;
    };
    const std::vector<BYTE> oversized = {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3};
    const std::vector<BYTE> truncated = {64, 0, 0, 0, 2, 0, 0, 0};
    // get_Count takes no arguments: bytes after the header are malformed.
    const std::vector<BYTE> surplus =
        with_length(frame(FrameKind::call, exported_.object, IID_ITrnKnobset, 3, {1, 2, 3, 4}));
    const std::vector<BYTE> garbage = with_length({0x13, 0x37, 0xC0, 0xDE, 0, 1, 2, 3, 4, 5, 6});
    const std::vector<BYTE> shortHeader = with_length({2, 0});
    const std::vector<BYTE> cutCall = with_length({2, 0, 0, 0, 7, 0, 0, 0, 1, 2});
    const Case cases[] = {
        {"oversized length", oversized, RPC_E_INVALID_HEADER},
        {"truncated frame", truncated, RPC_E_INVALID_DATA},
        {"arguments the method does not take", surplus, RPC_E_INVALID_DATA},
        {"unknown frame kind", garbage, RPC_E_INVALID_DATA},
        {"header cut short", shortHeader, RPC_E_INVALID_HEADER},
        {"call cut short", cutCall, RPC_E_INVALID_DATA},
    };
    for (const Case& each : cases) {
        RawConnection raw(exported_.endpoint);
        ASSERT_TRUE(raw.receive().has_value()) << each.what;
        raw.send(each.bytes.data(), each.bytes.size());
        raw.end_output();
        EXPECT_EQ(raw.reply(), std::optional<HRESULT>(each.expected)) << each.what;
        EXPECT_TRUE(raw.closed_by_peer()) << each.what;
    }
}

// Run as root, a process of the user nobody reaches the socket (through a link of its own
// in a folder it may enter: the runtime folder itself stays private, and other processes
// set it back to 0700 whenever they see it open) but is turned away by the exporter's peer
// check.
TEST_F(HostileFrames, AnotherUserIsTurnedAway) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to run a process as nobody";
    }
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    char folderTemplate[] = "/tmp/knobset-peer-XXXXXX";
    ASSERT_NE(::mkdtemp(folderTemplate), nullptr);
    const std::string folder = folderTemplate;
    const std::string reachable = folder + "/endpoint";
    struct stat socketStatus {};
    ASSERT_EQ(::stat(exported_.endpoint.c_str(), &socketStatus), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    ASSERT_EQ(::link(exported_.endpoint.c_str(), reachable.c_str()), 0) << std::strerror(errno);
    ::chmod(reachable.c_str(), 0777);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) {
            ::_exit(3);
        }
        RawConnection raw(reachable);
        if (!raw.connected()) {
            ::_exit(4); // the socket must be reachable for the check to be what refuses
        }
        ::_exit(raw.closed_by_peer() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::chmod(reachable.c_str(), socketStatus.st_mode & 07777);
    ::unlink(reachable.c_str());
    ::rmdir(folder.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// An interface argument whose data claims to be this process's own in-process data,
// written by a peer that knows the exporter's process id and the address of an object in
// it: refused as malformed, and the object is never reached.
TEST_F(HostileFrames, ForgedInProcessDataNeverReachesAPointer) {
    knobset::test::CountedUnknown target(1);
    // A real header for in-process data, taken from weak table data of another object.
    knobset::test::CountedUnknown model(1);
    const auto stream = knobset::platform::ComPtr<IStream>::Adopt([] {
        IStream* made = nullptr;
        EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &made), S_OK);
        return made;
    }());
    ASSERT_EQ(CoMarshalInterface(stream.Get(), IID_IUnknown, &model, MSHCTX_INPROC, nullptr,
                                 MSHLFLAGS_TABLEWEAK),
              S_OK);
    const std::size_t header = sizeof(DWORD) + 2 * sizeof(GUID);
    struct Known {
        DWORD flags;
        DWORD processId;
        std::uint64_t pointer;
    };
    const Known known{MSHLFLAGS_NORMAL, static_cast<DWORD>(::getpid()),
                      reinterpret_cast<std::uintptr_t>(static_cast<IUnknown*>(&target))};
    for (const std::size_t guessed : {std::size_t{0}, std::size_t{16}}) {
        std::vector<BYTE> data(header + sizeof known + guessed, 0);
        LARGE_INTEGER start{};
        ASSERT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
        ASSERT_EQ(stream->Read(data.data(), static_cast<ULONG>(header), nullptr), S_OK);
        std::memcpy(data.data() + header, &known, sizeof known);
        knobset::rpc::Writer argument;
        argument.value(static_cast<std::uint32_t>(data.size()));
        argument.bytes(data.data(), data.size());

        RawConnection raw(exported_.endpoint);
        ASSERT_TRUE(raw.receive().has_value());
        raw.send_frame(
            frame(FrameKind::call, exported_.object, IID_ITrnKnobset_i, 3, argument.data()));
        EXPECT_EQ(raw.reply(), std::optional<HRESULT>(RPC_E_INVALID_DATA)) << guessed;
        EXPECT_TRUE(raw.closed_by_peer()) << guessed;
        EXPECT_EQ(target.references(), 1u) << guessed;
    }
    EXPECT_EQ(model.references(), 1u);
}

} // namespace
