// The channel of one interface proxy: a call becomes a request on the connection; the
// reply's error information becomes the calling thread's.
#pragma once

#include "connection.h"

#include "platform/ref_counted.h"
#include "platform/rpcproxy.h"

#include <memory>

namespace knobset::rpc {

class ClientChannel final : public platform::RefCounted<IRpcChannelBuffer> {
public:
    ClientChannel(std::shared_ptr<Connection> connection, std::uint64_t object, REFIID riid)
        : connection_(std::move(connection)), object_(object), iid_(riid) {}

    HRESULT STDMETHODCALLTYPE GetBuffer(RPCOLEMESSAGE* message, REFIID riid) override;
    HRESULT STDMETHODCALLTYPE SendReceive(RPCOLEMESSAGE* message, ULONG* status) override;
    HRESULT STDMETHODCALLTYPE FreeBuffer(RPCOLEMESSAGE* message) override;
    HRESULT STDMETHODCALLTYPE GetDestCtx(DWORD* destContext, void** destContextData) override;
    HRESULT STDMETHODCALLTYPE IsConnected() override;

private:
    ~ClientChannel() override = default;

    std::shared_ptr<Connection> connection_;
    std::uint64_t object_;
    IID iid_;
};

} // namespace knobset::rpc
