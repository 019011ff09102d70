// The importer's stand-in for one remote object: the object's identity in this process.
// It answers IUnknown itself, asks the exporter for other interfaces and aggregates one
// interface proxy per interface; it holds the importer's references to the object and
// gives them back when the last local reference goes.
#pragma once

#include "platform/com_ptr.h"

#include "platform/rpcproxy.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace knobset::rpc {

class Connection;

class ProxyManager final : public IUnknown {
public:
    ProxyManager(std::shared_ptr<Connection> connection, std::uint64_t object);
    ProxyManager(const ProxyManager&) = delete;
    ProxyManager& operator=(const ProxyManager&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // A reference unless the count already reached zero.
    bool try_add_ref();
    // One more exporter reference now belongs to this manager.
    void add_remote_reference() { remote_.fetch_add(1, std::memory_order_relaxed); }

    // The interface; known says the exporter already has a stub for it.
    HRESULT interface_for(REFIID riid, bool known, void** object);

private:
    ~ProxyManager();

    struct Proxy {
        IID iid;
        platform::ComPtr<IRpcProxyBuffer> buffer;
        IUnknown* face; // counted on this manager
    };

    std::shared_ptr<Connection> connection_;
    std::uint64_t object_;
    std::atomic<ULONG> references_{1};
    std::atomic<ULONG> remote_{0};
    std::mutex lock_;
    std::vector<Proxy> proxies_;
};

} // namespace knobset::rpc
