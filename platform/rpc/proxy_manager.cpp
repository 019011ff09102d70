#include "proxy_manager.h"

#include "client_channel.h"
#include "connection.h"
#include "factory_lookup.h"
#include "protocol.h"

#include "platform/com.h"
#include "platform/out_of_memory.h"

#include <new>

namespace knobset::rpc {

using platform::ComPtr;

ProxyManager::ProxyManager(std::shared_ptr<Connection> connection, std::uint64_t object)
    : connection_(std::move(connection)), object_(object) {}

ProxyManager::~ProxyManager() {
    for (Proxy& proxy : proxies_) {
        proxy.buffer->Disconnect();
    }
}

HRESULT STDMETHODCALLTYPE ProxyManager::QueryInterface(REFIID riid, void** object) {
    if (!object) {
        return E_POINTER;
    }
    *object = nullptr;
    if (riid == IID_IUnknown) {
        AddRef();
        *object = static_cast<IUnknown*>(this);
        return S_OK;
    }
    // Marshalling a proxy on goes through the standard marshaler of this process.
    if (riid == IID_IMarshal) {
        return E_NOINTERFACE;
    }
    return interface_for(riid, false, object);
}

ULONG STDMETHODCALLTYPE ProxyManager::AddRef() {
    return references_.fetch_add(1, std::memory_order_relaxed) + 1;
}

ULONG STDMETHODCALLTYPE ProxyManager::Release() {
    const ULONG left = references_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) {
        connection_->forget(object_, this);
        if (const ULONG remote = remote_.load(std::memory_order_relaxed); remote > 0) {
            // Out of memory, the exporter gives the references back when the connection
            // closes.
            platform::IfOutOfMemory(
                [&] {
                    Writer frame;
                    frame.value(FrameHeader{FrameKind::release, 0});
                    frame.value(object_);
                    frame.value(remote);
                    connection_->post(frame);
                },
                [] {});
        }
        delete this;
    }
    return left;
}

bool ProxyManager::try_add_ref() {
    ULONG count = references_.load(std::memory_order_relaxed);
    while (count != 0) {
        if (references_.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel)) {
            return true;
        }
    }
    return false;
}

HRESULT ProxyManager::interface_for(REFIID riid, bool known, void** object) {
    *object = nullptr;
    std::lock_guard guard(lock_);
    for (const Proxy& proxy : proxies_) {
        if (proxy.iid == riid) {
            proxy.face->AddRef();
            *object = proxy.face;
            return S_OK;
        }
    }
    if (!known) {
        Writer query;
        query.value(FrameHeader{FrameKind::query, 0});
        query.value(object_);
        query.value(riid);
        std::vector<BYTE> reply;
        if (HRESULT result = connection_->transact(query, reply); FAILED(result)) {
            return result;
        }
        HRESULT answered = E_NOINTERFACE;
        Reader reader(reply.data(), reply.size());
        if (!reader.value(answered) || !reader.at_end()) {
            return RPC_E_INVALID_DATA;
        }
        if (FAILED(answered)) {
            return answered;
        }
    }
    ComPtr<IPSFactoryBuffer> factory;
    if (HRESULT result = find_factory(riid, factory.Put()); FAILED(result)) {
        return result;
    }
    ComPtr<IRpcProxyBuffer> buffer;
    ComPtr<IUnknown> face;
    if (HRESULT result = factory->CreateProxy(this, riid, buffer.Put(), face.PutVoid());
        FAILED(result)) {
        return result;
    }
    const auto channel =
        ComPtr<ClientChannel>::Adopt(new (std::nothrow) ClientChannel(connection_, object_, riid));
    if (!channel) {
        return E_OUTOFMEMORY;
    }
    if (HRESULT connected = buffer->Connect(channel.Get()); FAILED(connected)) {
        return connected;
    }
    if (HRESULT kept = platform::ResultOrOutOfMemory([&] {
            proxies_.push_back(Proxy{riid, std::move(buffer), face.Get()});
            return S_OK;
        });
        FAILED(kept)) {
        return kept;
    }
    *object = face.Detach(); // CreateProxy's reference, on this manager, is the caller's
    return S_OK;
}

} // namespace knobset::rpc
