#include "client_channel.h"

#include "platform/com_ptr.h"
#include "platform/out_of_memory.h"
#include "platform/unique_bstr.h"
#include "protocol.h"

#include "platform/automation.h"

#include <new>
#include <vector>

namespace knobset::rpc {
namespace {

using platform::ComPtr;

std::vector<BYTE>* storage_of(RPCOLEMESSAGE* message) {
    return static_cast<std::vector<BYTE>*>(message->reserved1);
}

// The server's description and source become this thread's error information.
void take_error_info(BSTR description, BSTR source) {
    ComPtr<ICreateErrorInfo> created;
    if (FAILED(CreateErrorInfo(created.Put()))) {
        return;
    }
    created->SetDescription(description);
    created->SetSource(source);
    ComPtr<IErrorInfo> info;
    if (SUCCEEDED(created->QueryInterface(IID_IErrorInfo, info.PutVoid()))) {
        SetErrorInfo(0, info.Get());
    }
}

// After the method's result: its error information, then the stub's bytes.
HRESULT read_error_info(Reader& reader, HRESULT answered) {
    ErrorInfoFlag flag{};
    if (!reader.value(flag)) {
        return RPC_E_INVALID_DATA;
    }
    if (flag == ErrorInfoFlag::none) {
        if (FAILED(answered)) {
            SetErrorInfo(0, nullptr);
        }
        return S_OK;
    }
    if (flag != ErrorInfoFlag::present) {
        return RPC_E_INVALID_DATA;
    }
    platform::UniqueBstr description;
    platform::UniqueBstr source;
    HRESULT result = read_bstr(reader, *description.Put());
    if (SUCCEEDED(result)) {
        result = read_bstr(reader, *source.Put());
    }
    if (SUCCEEDED(result)) {
        take_error_info(description.Get(), source.Get());
    }
    return result;
}

} // namespace

HRESULT STDMETHODCALLTYPE ClientChannel::GetBuffer(RPCOLEMESSAGE* message, REFIID) {
    if (!message) {
        return E_INVALIDARG;
    }
    if (message->cbBuffer > max_frame_size) {
        return E_OUTOFMEMORY;
    }
    return platform::ResultOrOutOfMemory([&] {
        auto storage = std::make_unique<std::vector<BYTE>>(message->cbBuffer);
        message->Buffer = storage->data();
        message->reserved1 = storage.release(); // FreeBuffer deletes it
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE ClientChannel::SendReceive(RPCOLEMESSAGE* message, ULONG* status) {
    if (!message || !storage_of(message)) {
        return E_INVALIDARG;
    }
    const HRESULT result = platform::ResultOrOutOfMemory([&] {
        HRESULT transacted = S_OK;
        Writer request;
        request.value(FrameHeader{FrameKind::call, 0});
        request.value(object_);
        request.value(iid_);
        request.value(message->iMethod);
        request.bytes(message->Buffer, message->cbBuffer);
        std::vector<BYTE> reply;
        transacted = connection_->transact(request, reply);
        if (SUCCEEDED(transacted)) {
            Reader reader(reply.data(), reply.size());
            HRESULT delivered = S_OK;
            HRESULT answered = S_OK;
            if (!reader.value(delivered)) {
                transacted = RPC_E_INVALID_DATA;
            } else if (FAILED(delivered)) {
                transacted = delivered;
            } else if (!reader.value(answered)) {
                transacted = RPC_E_INVALID_DATA;
            } else if (transacted = read_error_info(reader, answered); SUCCEEDED(transacted)) {
                const std::size_t size = reader.left();
                const BYTE* body = reader.take(size);
                storage_of(message)->assign(body, body + size);
                message->Buffer = storage_of(message)->data();
                message->cbBuffer = static_cast<ULONG>(size);
            }
        }
        return transacted;
    });
    if (status) {
        *status = static_cast<ULONG>(result);
    }
    return result;
}

HRESULT STDMETHODCALLTYPE ClientChannel::FreeBuffer(RPCOLEMESSAGE* message) {
    if (!message) {
        return E_INVALIDARG;
    }
    delete storage_of(message);
    message->reserved1 = nullptr;
    message->Buffer = nullptr;
    message->cbBuffer = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ClientChannel::GetDestCtx(DWORD* destContext, void** destContextData) {
    if (destContext) {
        *destContext = MSHCTX_LOCAL;
    }
    if (destContextData) {
        *destContextData = nullptr;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ClientChannel::IsConnected() {
    return connection_->connected() ? S_OK : S_FALSE;
}

} // namespace knobset::rpc
