#include "importer.h"

#include "connection.h"
#include "proxy_manager.h"

#include "platform/out_of_memory.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <unordered_map>

namespace knobset::rpc {
namespace {

using platform::ComPtr;

// Connections by endpoint.
class Connections {
public:
    HRESULT get(const std::string& endpoint, std::shared_ptr<Connection>& found) {
        std::lock_guard guard(lock_);
        if (const auto known = open_.find(endpoint);
            known != open_.end() && known->second->connected()) {
            found = known->second;
            return S_OK;
        }
        if (HRESULT result = Connection::open(endpoint, found); FAILED(result)) {
            return result;
        }
        return platform::ResultOrOutOfMemory([&] {
            open_[endpoint] = found;
            return S_OK;
        });
    }

private:
    std::mutex lock_;
    std::unordered_map<std::string, std::shared_ptr<Connection>> open_;
};

// They live as long as the process; a child made by fork starts with none, since the
// parent's reader threads do not exist there.
std::atomic<Connections*> g_connections{nullptr};

Connections& connections() {
    static const bool hooked =
        pthread_atfork(nullptr, nullptr, [] { g_connections.store(nullptr); }) == 0;
    (void)hooked;
    Connections* current = g_connections.load(std::memory_order_acquire);
    if (!current) {
        auto* made = new Connections();
        if (g_connections.compare_exchange_strong(current, made, std::memory_order_acq_rel)) {
            current = made;
        } else {
            delete made;
        }
    }
    return *current;
}

Writer reference_frame(FrameKind kind, const ObjectReference& reference) {
    Writer frame;
    frame.value(FrameHeader{kind, 0});
    frame.value(reference.object);
    frame.value(reference.kind);
    return frame;
}

// Gives back one reference the session holds.
void release_one(Connection& connection, std::uint64_t object) {
    Writer release;
    release.value(FrameHeader{FrameKind::release, 0});
    release.value(object);
    release.value(ULONG{1});
    connection.post(release);
}

// The connection to the reference's exporter. A reference credited to a session is
// good only on that session.
HRESULT connection_of(const ObjectReference& reference, std::shared_ptr<Connection>& connection) {
    if (HRESULT result = connections().get(reference.endpoint, connection); FAILED(result)) {
        return result;
    }
    return reference.kind == ReferenceKind::credited && reference.session != connection->session()
               ? RPC_E_INVALID_OBJREF
               : S_OK;
}

} // namespace

HRESULT import_reference(const ObjectReference& reference, REFIID riid, void** object) {
    *object = nullptr;
    std::shared_ptr<Connection> connection;
    if (HRESULT result = connection_of(reference, connection); FAILED(result)) {
        return result;
    }
    if (reference.kind != ReferenceKind::credited) {
        Writer claim = reference_frame(FrameKind::claim, reference);
        std::vector<BYTE> reply;
        if (HRESULT result = connection->transact(claim, reply); FAILED(result)) {
            return result;
        }
        HRESULT claimed = E_UNEXPECTED;
        Reader reader(reply.data(), reply.size());
        if (!reader.value(claimed) || !reader.at_end()) {
            return RPC_E_INVALID_DATA;
        }
        if (FAILED(claimed)) {
            return claimed;
        }
    }
    ProxyManager* found = nullptr;
    if (HRESULT result = connection->manager(reference.object, found); FAILED(result)) {
        release_one(*connection, reference.object);
        return result;
    }
    const auto manager = ComPtr<ProxyManager>::Adopt(found);
    manager->add_remote_reference();
    if (riid == IID_IUnknown) {
        return manager->QueryInterface(riid, object);
    }
    return manager->interface_for(riid, riid == reference.iid, object);
}

HRESULT release_imported(const ObjectReference& reference) {
    std::shared_ptr<Connection> connection;
    if (HRESULT result = connection_of(reference, connection); FAILED(result)) {
        return result;
    }
    if (reference.kind == ReferenceKind::credited) {
        release_one(*connection, reference.object);
        return S_OK;
    }
    connection->post(reference_frame(FrameKind::release_marshal, reference));
    return S_OK;
}

} // namespace knobset::rpc
