#include "exporter.h"

#include "factory_lookup.h"
#include "frame_io.h"
#include "platform/com_ptr.h"
#include "platform/out_of_memory.h"
#include "platform/unique_descriptor.h"
#include "runtime_folder.h"
#include "server_channel.h"
#include "worker_pool.h"

#include "platform/automation.h"
#include "platform/rpcproxy.h"
#include "platform/unique_bstr.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <random>
#include <set>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace knobset::rpc {
namespace {

using platform::ComPtr;
using Clock = std::chrono::steady_clock;

// Three pings of two minutes, as the system waits for a client before it gives up.
std::atomic<std::chrono::milliseconds::rep> g_pendingLifetime{
    std::chrono::milliseconds(std::chrono::minutes(6)).count()};

// One exported object identity.
class Entry {
public:
    Entry(std::uint64_t id, ComPtr<IUnknown> identity) : id_(id), identity_(std::move(identity)) {}
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
    ~Entry() {
        for (auto& [iid, stub] : stubs_) {
            stub->Disconnect();
        }
    }

    std::uint64_t id() const { return id_; }
    IUnknown* identity() const { return identity_.Get(); }
    // References that keep the object; weak table data keeps the entry only until the
    // last of them goes.
    ULONG strong() const { return static_cast<ULONG>(pending.size()) + held + table_strong; }
    bool used() const { return strong() + table_weak > 0; }
    // A claim, a release or the expiry takes the earliest deadline: the data are alike.
    void take_pending() { pending.erase(pending.begin()); }

    // The stub for riid, made through the interface's proxy/stub factory on first use.
    HRESULT stub(REFIID riid, ComPtr<IRpcStubBuffer>& found) {
        std::lock_guard guard(stubsLock_);
        for (auto& [iid, stub] : stubs_) {
            if (iid == riid) {
                found = ComPtr<IRpcStubBuffer>(stub.Get());
                return S_OK;
            }
        }
        ComPtr<IUnknown> asked;
        if (HRESULT result = identity_->QueryInterface(riid, asked.PutVoid()); FAILED(result)) {
            return result;
        }
        ComPtr<IPSFactoryBuffer> factory;
        if (HRESULT result = find_factory(riid, factory.Put()); FAILED(result)) {
            return result;
        }
        ComPtr<IRpcStubBuffer> created;
        if (HRESULT result = factory->CreateStub(riid, identity_.Get(), created.Put());
            FAILED(result)) {
            return result;
        }
        found = ComPtr<IRpcStubBuffer>(created.Get());
        stubs_.emplace_back(riid, std::move(created));
        return S_OK;
    }

    // References, guarded by the exporter's lock.
    std::multiset<Clock::time_point> pending; // unclaimed streams' deadlines
    ULONG held = 0;                           // by sessions
    ULONG table_strong = 0;
    ULONG table_weak = 0;

private:
    std::uint64_t id_;
    ComPtr<IUnknown> identity_;
    std::mutex stubsLock_;
    std::vector<std::pair<IID, ComPtr<IRpcStubBuffer>>> stubs_;
};

// One connected importer.
class Session {
public:
    Session(platform::UniqueDescriptor socket, std::uint64_t id)
        : socket_(std::move(socket)), id_(id) {}

    int fd() const { return socket_.Get(); }
    std::uint64_t id() const { return id_; }
    HRESULT send(const Writer& frame) {
        std::lock_guard guard(writeLock_);
        return send_frame(socket_.Get(), frame.data());
    }
    // Ends the session: its reader sees the end of the stream and cleans up.
    void shut() { ::shutdown(socket_.Get(), SHUT_RDWR); }

    // References by object id, guarded by the exporter's lock.
    std::unordered_map<std::uint64_t, ULONG> held;

private:
    platform::UniqueDescriptor socket_;
    std::uint64_t id_;
    std::mutex writeLock_;
};

using Dead = std::vector<std::shared_ptr<Entry>>; // released once the lock is let go

Writer reply_frame(std::uint32_t call, HRESULT result) {
    Writer frame;
    frame.value(FrameHeader{FrameKind::reply, call});
    frame.value(result);
    return frame;
}

class ExporterImpl final : public Exporter {
public:
    bool start() {
        if (!open_runtime_folder(folder_)) {
            return false;
        }
        remove_abandoned_sockets(folder_, "rpc-");
        std::random_device random;
        const std::uint64_t nonce = (std::uint64_t{random()} << 32) ^ random();
        char name[64];
        std::snprintf(name, sizeof name, "/rpc-%d-%016llx", static_cast<int>(::getpid()),
                      static_cast<unsigned long long>(nonce));
        endpoint_ = folder_.path + name;
        sockaddr_un address{};
        if (endpoint_.size() > longest_endpoint || endpoint_.size() >= sizeof address.sun_path) {
            return false;
        }
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, endpoint_.c_str(), endpoint_.size() + 1);
        listener_ = platform::UniqueDescriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!listener_ ||
            ::bind(listener_.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_.Get(), 64) != 0) {
            return false;
        }
        pool_ = std::make_unique<WorkerPool>();
        std::thread([this] { accept_sessions(); }).detach();
        std::thread([this] { expire_pending(); }).detach();
        return true;
    }

    const std::string& endpoint() const override { return endpoint_; }

    HRESULT marshal(IUnknown* object, REFIID riid, DWORD flags, void* sessionToken,
                    ObjectReference& reference) override {
        ComPtr<IUnknown> identity;
        if (HRESULT result = object->QueryInterface(IID_IUnknown, identity.PutVoid());
            FAILED(result)) {
            return result;
        }
        std::shared_ptr<Entry> entry;
        std::shared_ptr<Session> credited;
        ReferenceKind kind = ReferenceKind::pending;
        if (HRESULT counted = platform::ResultOrOutOfMemory([&] {
                std::lock_guard guard(lock_);
                entry = entry_of(std::move(identity));
                if ((flags & MSHLFLAGS_TABLESTRONG) != 0) {
                    kind = ReferenceKind::table_strong;
                    ++entry->table_strong;
                } else if ((flags & MSHLFLAGS_TABLEWEAK) != 0) {
                    kind = ReferenceKind::table_weak;
                    ++entry->table_weak;
                } else if (const auto found = sessions_.find(sessionToken);
                           found != sessions_.end()) {
                    kind = ReferenceKind::credited;
                    credited = found->second;
                    ++entry->held;
                    ++credited->held[entry->id()];
                } else {
                    const Clock::time_point due =
                        Clock::now() + std::chrono::milliseconds(g_pendingLifetime.load());
                    const auto placed = deadlines_.emplace(due, entry->id());
                    entry->pending.insert(due);
                    if (placed == deadlines_.begin()) {
                        expiry_.notify_one();
                    }
                }
                return S_OK;
            });
            FAILED(counted)) {
            return counted;
        }
        reference =
            ObjectReference{kind, credited ? credited->id() : 0, entry->id(), riid, endpoint_};
        ComPtr<IRpcStubBuffer> stub;
        if (HRESULT result = entry->stub(riid, stub); FAILED(result)) {
            if (credited) {
                Dead dead;
                std::lock_guard guard(lock_);
                release_held(*credited, entry->id(), 1, dead);
            } else {
                give_back(entry->id(), kind);
            }
            return result;
        }
        return S_OK;
    }

    HRESULT unmarshal(const ObjectReference& reference, REFIID riid, void** object) override {
        ComPtr<IUnknown> identity;
        Dead dead;
        {
            std::lock_guard guard(lock_);
            const auto found = objects_.find(reference.object);
            if (found == objects_.end()) {
                return CO_E_OBJNOTCONNECTED;
            }
            Entry& entry = *found->second;
            if (!available(entry, reference.kind)) {
                return CO_E_OBJNOTCONNECTED;
            }
            identity = ComPtr<IUnknown>(entry.identity());
            if (reference.kind == ReferenceKind::pending) {
                entry.take_pending();
                drop_if_unheld(found->second, dead);
            }
        }
        return identity->QueryInterface(riid, object);
    }

    HRESULT release_marshal_data(const ObjectReference& reference) override {
        return give_back(reference.object, reference.kind);
    }

    HRESULT disconnect(IUnknown* object) override {
        if (!object) {
            return E_INVALIDARG;
        }
        ComPtr<IUnknown> identity;
        if (HRESULT result = object->QueryInterface(IID_IUnknown, identity.PutVoid());
            FAILED(result)) {
            return result;
        }
        std::shared_ptr<Entry> entry;
        {
            std::lock_guard guard(lock_);
            const auto found = identities_.find(identity.Get());
            if (found == identities_.end()) {
                return S_OK;
            }
            entry = found->second;
            identities_.erase(found);
            objects_.erase(entry->id());
            for (auto& [token, session] : sessions_) {
                session->held.erase(entry->id());
            }
        }
        return S_OK;
    }

private:
    // Under the lock: the entry of identity, made on first export.
    std::shared_ptr<Entry> entry_of(ComPtr<IUnknown> identity) {
        if (const auto found = identities_.find(identity.Get()); found != identities_.end()) {
            return found->second;
        }
        IUnknown* key = identity.Get();
        auto entry = std::make_shared<Entry>(nextObject_++, std::move(identity));
        identities_.emplace(key, entry);
        objects_.emplace(entry->id(), entry);
        return entry;
    }

    // Under the lock: forgets the entry, releasing the object once the lock is let go.
    void drop(const std::shared_ptr<Entry>& entry, Dead& dead) {
        // entry may be the table's own element: keep it before erasing.
        dead.push_back(entry);
        identities_.erase(dead.back()->identity());
        objects_.erase(dead.back()->id());
    }

    // Under the lock, after a strong reference went: with the last one the entry goes,
    // whatever weak table data still names it.
    void drop_if_unheld(const std::shared_ptr<Entry>& entry, Dead& dead) {
        if (entry->strong() == 0) {
            drop(entry, dead);
        }
    }

    // Under the lock: whether data of this kind can still be unmarshalled.
    static bool available(const Entry& entry, ReferenceKind kind) {
        switch (kind) {
        case ReferenceKind::pending:
            return !entry.pending.empty();
        case ReferenceKind::table_strong:
            return entry.table_strong > 0;
        case ReferenceKind::table_weak:
            return entry.table_weak > 0;
        case ReferenceKind::credited:
            return true;
        }
        return false;
    }

    // Gives up the reference that data of the kind given carries; data that holds none
    // any more (unmarshalled, released, or its object disconnected) is refused.
    HRESULT give_back(std::uint64_t id, ReferenceKind kind) {
        Dead dead;
        std::lock_guard guard(lock_);
        const auto found = objects_.find(id);
        if (found == objects_.end() || kind == ReferenceKind::credited ||
            !available(*found->second, kind)) {
            return RPC_E_INVALID_OBJREF;
        }
        Entry& entry = *found->second;
        if (kind == ReferenceKind::table_weak) {
            if (--entry.table_weak == 0 && !entry.used()) {
                drop(found->second, dead);
            }
            return S_OK;
        }
        if (kind == ReferenceKind::pending) {
            entry.take_pending();
        } else {
            --entry.table_strong;
        }
        drop_if_unheld(found->second, dead);
        return S_OK;
    }

    // Gives up the pending references nobody claimed in time (the importer they were
    // meant for died before reading them, say).
    void expire_pending() {
        for (;;) {
            Dead dead;
            std::unique_lock guard(lock_);
            if (deadlines_.empty()) {
                expiry_.wait(guard);
                continue;
            }
            const auto [due, id] = *deadlines_.begin();
            if (Clock::now() < due) {
                expiry_.wait_until(guard, due);
                continue;
            }
            deadlines_.erase(deadlines_.begin());
            // A claim takes an entry's oldest deadline: one at or before this one is due.
            if (const auto found = objects_.find(id); found != objects_.end() &&
                                                      !found->second->pending.empty() &&
                                                      *found->second->pending.begin() <= due) {
                found->second->take_pending();
                drop_if_unheld(found->second, dead);
            }
        }
    }

    // Under the lock: count references of the session to id; false when it has fewer.
    bool release_held(Session& session, std::uint64_t id, ULONG count, Dead& dead) {
        const auto held = session.held.find(id);
        if (held == session.held.end() || held->second < count) {
            return false;
        }
        if ((held->second -= count) == 0) {
            session.held.erase(held);
        }
        if (const auto found = objects_.find(id); found != objects_.end()) {
            found->second->held -= count;
            drop_if_unheld(found->second, dead);
        }
        return true;
    }

    void accept_sessions() {
        for (;;) {
            platform::UniqueDescriptor accepted(
                ::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (!accepted) {
                if (errno == EINTR || errno == ECONNABORTED || errno == EMFILE || errno == ENFILE ||
                    errno == ENOBUFS || errno == ENOMEM) {
                    continue;
                }
                return;
            }
            std::uint32_t uid = 0;
            if (!peer_user(accepted.Get(), uid) || uid != ::geteuid()) {
                continue; // closed unanswered: only the same user gets in
            }
            const std::shared_ptr<Session> session = platform::IfOutOfMemory(
                [&] {
                    std::lock_guard guard(lock_);
                    auto made = std::make_shared<Session>(std::move(accepted), nextSession_++);
                    sessions_.emplace(made.get(), made);
                    return made;
                },
                [] { return std::shared_ptr<Session>(); });
            if (!session) {
                continue;
            }
            Writer welcome;
            welcome.value(FrameHeader{FrameKind::welcome, 0});
            welcome.value(session->id());
            if (FAILED(session->send(welcome))) {
                close_session(session);
                continue;
            }
            // The reader is never held back by the cap: a call that waits for a later frame
            // (a call that calls back) always gets it read.
            if (!platform::IfOutOfMemory(
                    [&] {
                        pool_->post_uncapped([this, session] { serve(session); });
                        return true;
                    },
                    [] { return false; })) {
                close_session(session);
            }
        }
    }

    // Reads the session's frames: bookkeeping at once, in order. A call is run by the
    // thread that read it, once another thread of the pool has taken over the reading:
    // the reply waits for no thread to wake, and the session is read while the call runs
    // (a call that calls back, calls from other threads of the peer). With the pool's
    // calls at their cap, the call waits in the pool's queue and this thread reads on.
    void serve(const std::shared_ptr<Session>& session) {
        for (;;) {
            std::vector<BYTE> payload;
            HRESULT received = receive_frame(session->fd(), payload);
            if (received == S_FALSE) {
                break;
            }
            if (FAILED(received)) {
                session->send(reply_frame(0, received));
                break;
            }
            Reader reader(payload.data(), payload.size());
            FrameHeader header{};
            if (!reader.value(header)) {
                session->send(reply_frame(0, RPC_E_INVALID_HEADER));
                break;
            }
            if (header.kind == FrameKind::call || header.kind == FrameKind::query) {
                if (dispatch(session, header, payload)) {
                    return;
                }
                continue;
            }
            if (!bookkeep(*session, header, reader)) {
                session->send(reply_frame(header.call, RPC_E_INVALID_DATA));
                break;
            }
        }
        close_session(session);
    }

    // Runs a call or a query here, true, once another thread reads the session; or queues
    // it, false, when the pool's calls are at their cap.
    bool dispatch(const std::shared_ptr<Session>& session, const FrameHeader& header,
                  std::vector<BYTE>& payload) {
        const bool here = pool_->enter();
        const bool posted = platform::IfOutOfMemory(
            [&] {
                if (here) {
                    pool_->post_uncapped([this, session] { serve(session); });
                } else {
                    pool_->post(
                        [this, session, frame = std::move(payload)] { run(*session, frame); });
                }
                return true;
            },
            [] { return false; });
        if (!posted) {
            if (here) {
                pool_->leave();
            }
            session->send(reply_frame(header.call, E_OUTOFMEMORY));
            return false;
        }
        if (here) {
            run(*session, payload);
            pool_->leave();
        }
        return here;
    }

    // Claims and releases; false for a frame that breaks the protocol.
    bool bookkeep(Session& session, const FrameHeader& header, Reader& reader) {
        std::uint64_t id = 0;
        if (!reader.value(id)) {
            return false;
        }
        Dead dead;
        if (header.kind == FrameKind::release) {
            ULONG count = 0;
            if (!reader.value(count) || !reader.at_end() || count == 0) {
                return false;
            }
            std::lock_guard guard(lock_);
            return release_held(session, id, count, dead);
        }
        ReferenceKind kind{};
        if (!reader.value(kind) || !reader.at_end()) {
            return false;
        }
        if (header.kind == FrameKind::release_marshal) {
            give_back(id, kind);
            return true;
        }
        if (header.kind != FrameKind::claim) {
            return false;
        }
        HRESULT result = CO_E_OBJNOTCONNECTED;
        {
            std::lock_guard guard(lock_);
            if (const auto found = objects_.find(id); found != objects_.end()) {
                Entry& entry = *found->second;
                if (kind != ReferenceKind::credited && available(entry, kind)) {
                    if (kind == ReferenceKind::pending) {
                        entry.take_pending();
                    }
                    ++entry.held;
                    ++session.held[id];
                    result = S_OK;
                }
            }
        }
        session.send(reply_frame(header.call, result));
        return true;
    }

    std::shared_ptr<Entry> find(std::uint64_t id) {
        std::lock_guard guard(lock_);
        const auto found = objects_.find(id);
        return found == objects_.end() ? nullptr : found->second;
    }

    // A call or a query, on a thread of the pool.
    void run(Session& session, const std::vector<BYTE>& payload) {
        Reader reader(payload.data(), payload.size());
        FrameHeader header{};
        std::uint64_t id = 0;
        IID iid{};
        ULONG method = 0;
        reader.value(header);
        if (!reader.value(id) || !reader.value(iid) ||
            (header.kind == FrameKind::call && !reader.value(method)) ||
            (header.kind == FrameKind::query && !reader.at_end())) {
            refuse(session, header.call, RPC_E_INVALID_DATA);
            return;
        }
        const std::shared_ptr<Entry> entry = find(id);
        if (!entry) {
            session.send(reply_frame(header.call, RPC_E_DISCONNECTED));
            return;
        }
        ComPtr<IRpcStubBuffer> stub;
        const HRESULT found = entry->stub(iid, stub);
        if (header.kind == FrameKind::query || FAILED(found)) {
            session.send(reply_frame(header.call, found));
            return;
        }
        const std::size_t size = reader.left();
        ServerChannel channel(&session);
        RPCOLEMESSAGE message{};
        message.Buffer = const_cast<BYTE*>(reader.take(size));
        message.cbBuffer = static_cast<ULONG>(size);
        message.iMethod = method;
        SetErrorInfo(0, nullptr);
        if (HRESULT result = stub->Invoke(&message, &channel); FAILED(result)) {
            if (result == RPC_E_INVALID_DATA) {
                refuse(session, header.call, result);
            } else {
                session.send(reply_frame(header.call, result));
            }
            return;
        }
        platform::IfOutOfMemory([&] { session.send(call_reply(header.call, channel.reply())); },
                                [&] { session.send(reply_frame(header.call, E_OUTOFMEMORY)); });
    }

    // The reply to a call: the error information of a failed method travels with it.
    static Writer call_reply(std::uint32_t call, const std::vector<BYTE>& body) {
        Writer frame = reply_frame(call, S_OK);
        HRESULT answered = S_OK;
        if (body.size() >= sizeof answered) {
            std::memcpy(&answered, body.data(), sizeof answered);
        }
        frame.value(answered);
        ComPtr<IErrorInfo> info;
        if (FAILED(answered) && GetErrorInfo(0, info.Put()) == S_OK && info) {
            platform::UniqueBstr description;
            platform::UniqueBstr source;
            info->GetDescription(description.Put());
            info->GetSource(source.Put());
            frame.value(ErrorInfoFlag::present);
            write_bstr(frame, description.Get());
            write_bstr(frame, source.Get());
        } else {
            frame.value(ErrorInfoFlag::none);
        }
        frame.bytes(body.data(), body.size());
        return frame;
    }

    // A malformed frame: an error for the peer, then the end of the session.
    static void refuse(Session& session, std::uint32_t call, HRESULT result) {
        session.send(reply_frame(call, result));
        session.shut();
    }

    void close_session(const std::shared_ptr<Session>& session) {
        Dead dead;
        std::lock_guard guard(lock_);
        sessions_.erase(session.get());
        for (const auto& [id, count] : session->held) {
            if (const auto found = objects_.find(id); found != objects_.end()) {
                found->second->held -= count;
                drop_if_unheld(found->second, dead);
            }
        }
        session->held.clear();
    }

    RuntimeFolder folder_;
    std::string endpoint_;
    platform::UniqueDescriptor listener_;
    std::unique_ptr<WorkerPool> pool_;

    std::mutex lock_;
    std::unordered_map<IUnknown*, std::shared_ptr<Entry>> identities_;
    std::unordered_map<std::uint64_t, std::shared_ptr<Entry>> objects_;
    std::unordered_map<void*, std::shared_ptr<Session>> sessions_;
    std::multimap<Clock::time_point, std::uint64_t> deadlines_; // of pending references
    std::condition_variable expiry_;
    std::uint64_t nextObject_ = 1;
    std::uint64_t nextSession_ = 1;
};

// The exporter lives as long as the process; a child made by fork starts its own.
std::mutex g_startLock;
ExporterImpl* g_exporter = nullptr;
std::string* g_endpointToRemove = nullptr;

void remove_endpoint() {
    if (g_endpointToRemove) {
        ::unlink(g_endpointToRemove->c_str());
    }
}

void forget_after_fork() {
    g_exporter = nullptr;
    g_endpointToRemove = nullptr;
}

} // namespace

void set_pending_lifetime(std::chrono::milliseconds lifetime) {
    g_pendingLifetime.store(lifetime.count());
}

Exporter* Exporter::instance() {
    std::lock_guard guard(g_startLock);
    if (!g_exporter) {
        static const bool hooked = [] {
            pthread_atfork(nullptr, nullptr, &forget_after_fork);
            std::atexit(&remove_endpoint);
            std::at_quick_exit(&remove_endpoint);
            return true;
        }();
        (void)hooked;
        auto* started = new (std::nothrow) ExporterImpl();
        if (!started || !started->start()) {
            delete started;
            return nullptr;
        }
        g_exporter = started;
        g_endpointToRemove = new std::string(started->endpoint());
    }
    return g_exporter;
}

Exporter* Exporter::existing() {
    std::lock_guard guard(g_startLock);
    return g_exporter;
}

} // namespace knobset::rpc
