// The channel a stub writes its reply into, for one call on one session. Interface
// pointers marshalled into the reply are credited to that session (GetDestCtx hands out
// its token), so the importer unmarshals them without another round trip.
#pragma once

#include "platform/rpc_wire.h"

#include <vector>

namespace knobset::rpc {

class ServerChannel final : public IRpcChannelBuffer {
public:
    explicit ServerChannel(void* sessionToken) : sessionToken_(sessionToken) {}

    const std::vector<BYTE>& reply() const { return reply_; }

    // It lives on the stack for one call; counting is not needed.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object) {
            return E_POINTER;
        }
        if (riid == IID_IUnknown || riid == IID_IRpcChannelBuffer) {
            *object = static_cast<IRpcChannelBuffer*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE GetBuffer(RPCOLEMESSAGE* message, REFIID) override {
        if (message->cbBuffer > max_frame_size) {
            return E_OUTOFMEMORY;
        }
        reply_.resize(message->cbBuffer);
        message->Buffer = reply_.data();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SendReceive(RPCOLEMESSAGE*, ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FreeBuffer(RPCOLEMESSAGE*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetDestCtx(DWORD* destContext, void** destContextData) override {
        if (destContext) {
            *destContext = MSHCTX_LOCAL;
        }
        if (destContextData) {
            *destContextData = sessionToken_;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsConnected() override { return S_OK; }

private:
    void* sessionToken_;
    std::vector<BYTE> reply_;
};

} // namespace knobset::rpc
