// An importer's connection to one exporter: requests go out under a call number, and
// the waiting callers take turns reading the replies, each handed to its caller. When
// the exporter goes away every waiting and later call fails with RPC_E_DISCONNECTED.
#pragma once

#include "platform/unique_descriptor.h"

#include "platform/rpc_wire.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace knobset::rpc {

class ProxyManager;

class Connection : public std::enable_shared_from_this<Connection> {
public:
    // Connects to an exporter of the same user. RPC_E_DISCONNECTED when nobody listens
    // there, RPC_E_ACCESS_DENIED when the other end is not ours or turns us away.
    static HRESULT open(const std::string& endpoint, std::shared_ptr<Connection>& opened);

    Connection(platform::UniqueDescriptor socket, std::uint64_t session);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    std::uint64_t session() const { return session_; }
    bool connected() const;

    // Sends request (its header's call number is filled in here) and waits for the
    // reply; reply is what follows the reply's header.
    HRESULT transact(Writer& request, std::vector<BYTE>& reply);
    // Sends a frame that has no reply.
    void post(const Writer& frame);

    // The proxy manager of an object, with a reference for the caller; made when there is
    // none (or only one on its way out).
    HRESULT manager(std::uint64_t object, ProxyManager*& found);
    void forget(std::uint64_t object, const ProxyManager* manager);

private:
    struct Waiting {
        std::condition_variable answered;
        bool done = false;
        HRESULT failure = S_OK;
        std::vector<BYTE> reply;
    };

    // Under the lock: the reply to its caller; false for a frame that is no reply.
    bool deliver(const std::vector<BYTE>& payload);
    // Under the lock: the connection is given up and its callers fail.
    void fail_all();

    platform::UniqueDescriptor socket_;
    std::uint64_t session_;
    std::mutex writeLock_;

    mutable std::mutex lock_;
    bool connected_ = true;
    bool reading_ = false;
    std::uint32_t nextCall_ = 0;
    std::unordered_map<std::uint32_t, Waiting*> waiting_;

    std::mutex managersLock_;
    std::unordered_map<std::uint64_t, ProxyManager*> managers_;
};

} // namespace knobset::rpc
