// Linux: the free-threaded marshaler as a member of the object it serves. Its IUnknown
// is the object's controlling unknown and it lives as long as the object, so an object
// that answers IMarshal needs no block of its own for it. CoCreateFreeThreadedMarshaler
// wraps one in an object of its own for callers that want a separate marshaler.
#pragma once

#include "platform/com.h"

namespace knobset::com {

class EmbeddedFreeThreadedMarshaler final : public IMarshal {
public:
    // Answers nothing until Serve names the controlling unknown.
    EmbeddedFreeThreadedMarshaler() noexcept = default;
    explicit EmbeddedFreeThreadedMarshaler(IUnknown* controlling) noexcept
        : controlling_(controlling) {}

    void Serve(IUnknown* controlling) noexcept { controlling_ = controlling; }
    bool Serves() const noexcept { return controlling_ != nullptr; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        return controlling_->QueryInterface(riid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return controlling_->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return controlling_->Release(); }

    HRESULT STDMETHODCALLTYPE GetUnmarshalClass(REFIID riid, void* object, DWORD destContext,
                                                void* destContextData, DWORD flags,
                                                CLSID* unmarshalClass) override;
    HRESULT STDMETHODCALLTYPE GetMarshalSizeMax(REFIID riid, void* object, DWORD destContext,
                                                void* destContextData, DWORD flags,
                                                DWORD* size) override;
    HRESULT STDMETHODCALLTYPE MarshalInterface(IStream* stream, REFIID riid, void* object,
                                               DWORD destContext, void* destContextData,
                                               DWORD flags) override;
    HRESULT STDMETHODCALLTYPE UnmarshalInterface(IStream* stream, REFIID riid,
                                                 void** object) override;
    HRESULT STDMETHODCALLTYPE ReleaseMarshalData(IStream* stream) override;
    HRESULT STDMETHODCALLTYPE DisconnectObject(DWORD reserved) override;

private:
    template <class Call>
    HRESULT throughStandard(REFIID riid, DWORD destContext, DWORD flags, Call call);

    IUnknown* controlling_ = nullptr;
};

} // namespace knobset::com
