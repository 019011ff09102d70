#include "raw_session.h"

#include "frame_io.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace knobset::test {

using rpc::FrameHeader;
using rpc::FrameKind;

Marshalled marshal_for_peer(IUnknown* object, REFIID riid, DWORD flags) {
    Marshalled made;
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, made.stream.Put()), S_OK);
    EXPECT_EQ(CoMarshalInterface(made.stream.Get(), riid, object, MSHCTX_LOCAL, nullptr, flags),
              S_OK);
    STATSTG statistics{};
    EXPECT_EQ(made.stream->Stat(&statistics, STATFLAG_NONAME), S_OK);
    std::vector<BYTE> bytes(static_cast<std::size_t>(statistics.cbSize.QuadPart));
    LARGE_INTEGER start{};
    EXPECT_EQ(made.stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
    EXPECT_EQ(made.stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr), S_OK);
    EXPECT_EQ(made.stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
    // The runtime's header (signature, IID, unmarshaller), then the object reference.
    const std::size_t header = sizeof(DWORD) + 2 * sizeof(GUID);
    if (bytes.size() > header) {
        rpc::Reader reader(bytes.data() + header, bytes.size() - header);
        EXPECT_TRUE(rpc::read_reference(reader, made.reference));
    }
    return made;
}

RawSession::RawSession(const std::string& endpoint)
    : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    if (endpoint.size() >= sizeof address.sun_path) {
        return;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, endpoint.c_str(), endpoint.size() + 1);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        return;
    }
    timeval limit{30, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    FrameKind kind{};
    receive(kind);
    connected_ = kind == FrameKind::welcome;
}

RawSession::~RawSession() {
    ::close(fd_);
}

HRESULT RawSession::send(const rpc::Writer& frame) {
    return rpc::send_frame(fd_, frame.data());
}

HRESULT RawSession::receive(FrameKind& kind) {
    std::vector<BYTE> payload;
    if (HRESULT result = rpc::receive_frame(fd_, payload); result != S_OK) {
        return FAILED(result) ? result : E_UNEXPECTED;
    }
    rpc::Reader reader(payload.data(), payload.size());
    FrameHeader header{};
    HRESULT result = E_UNEXPECTED; // a welcome's session id stands in its place
    if (!reader.value(header) || !reader.value(result)) {
        return E_UNEXPECTED;
    }
    kind = header.kind;
    return result;
}

HRESULT RawSession::claim(const rpc::ObjectReference& reference) {
    rpc::Writer frame;
    frame.value(FrameHeader{FrameKind::claim, 1});
    frame.value(reference.object);
    frame.value(reference.kind);
    if (HRESULT sent = send(frame); FAILED(sent)) {
        return sent;
    }
    FrameKind kind{};
    const HRESULT result = receive(kind);
    return kind == FrameKind::reply ? result : E_UNEXPECTED;
}

HRESULT RawSession::release(std::uint64_t object) {
    rpc::Writer frame;
    frame.value(FrameHeader{FrameKind::release, 0});
    frame.value(object);
    frame.value(ULONG{1});
    return send(frame);
}

} // namespace knobset::test
