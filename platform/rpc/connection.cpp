#include "connection.h"

#include "frame_io.h"
#include "protocol.h"
#include "proxy_manager.h"

#include "platform/out_of_memory.h"

#include <cstring>
#include <new>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>

namespace knobset::rpc {
namespace {

// How long a new connection waits for the exporter's welcome.
constexpr timeval welcome_timeout{10, 0};

HRESULT receive_welcome(int fd, std::uint64_t& session) {
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &welcome_timeout, sizeof welcome_timeout);
    std::vector<BYTE> payload;
    const HRESULT received = receive_frame(fd, payload);
    const timeval forever{};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &forever, sizeof forever);
    if (received != S_OK) {
        return RPC_E_ACCESS_DENIED;
    }
    Reader reader(payload.data(), payload.size());
    FrameHeader header{};
    if (!reader.value(header) || header.kind != FrameKind::welcome || !reader.value(session) ||
        !reader.at_end()) {
        return RPC_E_INVALID_HEADER;
    }
    return S_OK;
}

} // namespace

HRESULT Connection::open(const std::string& endpoint, std::shared_ptr<Connection>& opened) {
    sockaddr_un address{};
    if (endpoint.size() >= sizeof address.sun_path) {
        return RPC_E_INVALID_OBJREF;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, endpoint.c_str(), endpoint.size() + 1);
    platform::UniqueDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket) {
        return E_OUTOFMEMORY;
    }
    if (::connect(socket.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        return RPC_E_DISCONNECTED;
    }
    std::uint32_t uid = 0;
    if (!peer_user(socket.Get(), uid) || uid != ::geteuid()) {
        return RPC_E_ACCESS_DENIED;
    }
    std::uint64_t session = 0;
    if (HRESULT result = receive_welcome(socket.Get(), session); FAILED(result)) {
        return result;
    }
    try {
        opened = std::make_shared<Connection>(std::move(socket), session);
    } catch (const std::exception&) {
        opened.reset();
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

Connection::Connection(platform::UniqueDescriptor socket, std::uint64_t session)
    : socket_(std::move(socket)), session_(session) {}

bool Connection::connected() const {
    std::lock_guard guard(lock_);
    return connected_;
}

HRESULT Connection::transact(Writer& request, std::vector<BYTE>& reply) {
    Waiting waiting;
    std::uint32_t call = 0;
    {
        std::lock_guard guard(lock_);
        if (!connected_) {
            return RPC_E_DISCONNECTED;
        }
        do {
            call = ++nextCall_;
        } while (call == 0 || waiting_.count(call) != 0);
        waiting_.emplace(call, &waiting);
    }
    std::memcpy(request.data().data() + offsetof(FrameHeader, call), &call, sizeof call);
    HRESULT sent = S_OK;
    {
        std::lock_guard guard(writeLock_);
        sent = send_frame(socket_.Get(), request.data());
    }
    std::unique_lock guard(lock_);
    if (FAILED(sent)) {
        waiting_.erase(call);
        return sent;
    }
    // The callers take turns reading: whoever reads hands each reply to its caller, and
    // once its own has come lets a waiting caller read on.
    while (!waiting.done) {
        if (reading_) {
            waiting.answered.wait(guard);
            continue;
        }
        reading_ = true;
        guard.unlock();
        std::vector<BYTE> payload;
        const bool received = receive_frame(socket_.Get(), payload) == S_OK;
        guard.lock();
        reading_ = false;
        if (!received || !deliver(payload)) {
            fail_all();
        }
        if (waiting.done && !waiting_.empty()) {
            waiting_.begin()->second->answered.notify_one();
        }
    }
    if (FAILED(waiting.failure)) {
        return waiting.failure;
    }
    reply = std::move(waiting.reply);
    return S_OK;
}

void Connection::post(const Writer& frame) {
    std::lock_guard guard(writeLock_);
    send_frame(socket_.Get(), frame.data());
}

bool Connection::deliver(const std::vector<BYTE>& payload) {
    FrameHeader header{};
    if (payload.size() < sizeof header) {
        return false;
    }
    std::memcpy(&header, payload.data(), sizeof header);
    const auto found = waiting_.find(header.call);
    // A reply to no request: the exporter refuses the session (call 0) or is broken.
    if (header.kind != FrameKind::reply || found == waiting_.end()) {
        return false;
    }
    Waiting& waiting = *found->second;
    waiting_.erase(found);
    waiting.reply.assign(payload.begin() + sizeof header, payload.end());
    waiting.done = true;
    waiting.answered.notify_one();
    return true;
}

void Connection::fail_all() {
    ::shutdown(socket_.Get(), SHUT_RDWR);
    connected_ = false;
    for (auto& [call, waiting] : waiting_) {
        waiting->failure = RPC_E_DISCONNECTED;
        waiting->done = true;
        waiting->answered.notify_one();
    }
    waiting_.clear();
}

HRESULT Connection::manager(std::uint64_t object, ProxyManager*& found) {
    std::lock_guard guard(managersLock_);
    if (const auto known = managers_.find(object);
        known != managers_.end() && known->second->try_add_ref()) {
        found = known->second;
        return S_OK;
    }
    auto* created = new (std::nothrow) ProxyManager(shared_from_this(), object);
    if (!created) {
        return E_OUTOFMEMORY;
    }
    if (HRESULT kept = platform::ResultOrOutOfMemory([&] {
            managers_[object] = created;
            return S_OK;
        });
        FAILED(kept)) {
        created->Release();
        return kept;
    }
    found = created;
    return S_OK;
}

void Connection::forget(std::uint64_t object, const ProxyManager* manager) {
    std::lock_guard guard(managersLock_);
    if (const auto known = managers_.find(object);
        known != managers_.end() && known->second == manager) {
        managers_.erase(known);
    }
}

} // namespace knobset::rpc
