// The free-threaded marshaler: an aggregatable IMarshal that, within the process,
// passes the raw interface pointer, so that every apartment calls the object directly;
// for another process it hands the work to standard marshalling.
#include "platform/com_ptr.h"

#include "platform/com.h"
#include "platform/free_threaded_marshaler.h"
#include "platform/ref_counted.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <new>
#include <optional>
#include <pthread.h>
#include <sys/random.h>

namespace {

using knobset::platform::ComPtr;

using Secret = std::array<std::uint32_t, 4>;

// Chosen for each process and never written anywhere but into this marshaler's data: a
// peer that knows our process id and guesses a pointer still cannot forge data that is
// dereferenced here. A child made by fork chooses its own, so that it cannot forge data
// for its parent either. Empty when the system gives no randomness: then nothing marshals.
class ProcessSecret {
public:
    static const std::optional<Secret>& value() { return instance().value_; }

private:
    ProcessSecret() {
        choose();
        ::pthread_atfork(nullptr, nullptr, [] { instance().choose(); });
    }
    static ProcessSecret& instance() {
        static ProcessSecret secret;
        return secret;
    }
    void choose() {
        Secret made{};
        auto* bytes = reinterpret_cast<char*>(made.data());
        std::size_t got = 0;
        while (got < sizeof made) {
            const ssize_t read = ::getrandom(bytes + got, sizeof made - got, 0);
            if (read < 0 && errno != EINTR) {
                value_.reset();
                return;
            }
            got += read > 0 ? static_cast<std::size_t>(read) : 0;
        }
        value_ = made;
    }

    std::optional<Secret> value_;
};

// Every word compared whatever the first difference, so the time taken tells nothing.
bool is_process_secret(const Secret& candidate) {
    const std::optional<Secret>& secret = ProcessSecret::value();
    if (!secret) {
        return false;
    }
    std::uint32_t difference = 0;
    for (std::size_t i = 0; i < candidate.size(); ++i) {
        difference |= candidate[i] ^ (*secret)[i];
    }
    return difference == 0;
}

// What the marshaler writes: the pointer, the reference it holds (unless weak), the
// process and its secret, so that data from anywhere else is refused, not dereferenced.
struct InProcessReference {
    DWORD flags;
    DWORD processId;
    std::uint64_t pointer;
    Secret secret;
};

bool stays_in_process(DWORD destContext) {
    return destContext == MSHCTX_INPROC || destContext == MSHCTX_CROSSCTX;
}

HRESULT read_reference(IStream* stream, InProcessReference& reference) {
    if (!stream) {
        return E_INVALIDARG;
    }
    ULONG read = 0;
    const HRESULT result = stream->Read(&reference, sizeof reference, &read);
    if (FAILED(result)) {
        return result;
    }
    if (read != sizeof reference || reference.processId != GetCurrentProcessId() ||
        !is_process_secret(reference.secret) || reference.pointer == 0) {
        return RPC_E_INVALID_OBJREF;
    }
    return S_OK;
}

IUnknown* pointer_of(const InProcessReference& reference) {
    return reinterpret_cast<IUnknown*>(static_cast<std::uintptr_t>(reference.pointer));
}

// Gives up the reference that marshalling put into the data.
void release_marshalled(const InProcessReference& reference) {
    if (reference.flags != MSHLFLAGS_TABLEWEAK) {
        ComPtr<IUnknown>::Adopt(pointer_of(reference)).Reset();
    }
}

} // namespace

namespace knobset::com {

// call on the standard marshaler of the object.
template <class Call>
HRESULT EmbeddedFreeThreadedMarshaler::throughStandard(REFIID riid, DWORD destContext, DWORD flags,
                                                       Call call) {
    ComPtr<IMarshal> standard;
    if (HRESULT result =
            CoGetStandardMarshal(riid, controlling_, destContext, nullptr, flags, standard.Put());
        FAILED(result)) {
        return result;
    }
    return call(standard.Get());
}

HRESULT STDMETHODCALLTYPE EmbeddedFreeThreadedMarshaler::GetUnmarshalClass(
    REFIID riid, void* object, DWORD destContext, void* destContextData, DWORD flags,
    CLSID* unmarshalClass) {
    if (!unmarshalClass) {
        return E_POINTER;
    }
    if (!stays_in_process(destContext)) {
        return throughStandard(riid, destContext, flags, [&](IMarshal* standard) {
            return standard->GetUnmarshalClass(riid, object, destContext, destContextData, flags,
                                               unmarshalClass);
        });
    }
    *unmarshalClass = CLSID_InProcFreeMarshaler;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE EmbeddedFreeThreadedMarshaler::GetMarshalSizeMax(
    REFIID riid, void* object, DWORD destContext, void* destContextData, DWORD flags, DWORD* size) {
    if (!size) {
        return E_POINTER;
    }
    if (!stays_in_process(destContext)) {
        return throughStandard(riid, destContext, flags, [&](IMarshal* standard) {
            return standard->GetMarshalSizeMax(riid, object, destContext, destContextData, flags,
                                               size);
        });
    }
    *size = sizeof(InProcessReference);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE EmbeddedFreeThreadedMarshaler::MarshalInterface(IStream* stream,
                                                                          REFIID riid, void* object,
                                                                          DWORD destContext,
                                                                          void* destContextData,
                                                                          DWORD flags) {
    if (!stream || !object) {
        return E_INVALIDARG;
    }
    if (!stays_in_process(destContext)) {
        return throughStandard(riid, destContext, flags, [&](IMarshal* standard) {
            return standard->MarshalInterface(stream, riid, object, destContext, destContextData,
                                              flags);
        });
    }
    const std::optional<Secret>& secret = ProcessSecret::value();
    if (!secret) {
        return E_UNEXPECTED;
    }
    ComPtr<IUnknown> marshalled;
    if (HRESULT result = static_cast<IUnknown*>(object)->QueryInterface(riid, marshalled.PutVoid());
        FAILED(result)) {
        return result;
    }
    const InProcessReference reference{
        flags, GetCurrentProcessId(),
        reinterpret_cast<std::uintptr_t>(static_cast<void*>(marshalled.Get())), *secret};
    ULONG written = 0;
    const HRESULT result = stream->Write(&reference, sizeof reference, &written);
    if (FAILED(result)) {
        return result;
    }
    if (written != sizeof reference) {
        return STG_E_MEDIUMFULL;
    }
    if (flags != MSHLFLAGS_TABLEWEAK) {
        marshalled.Detach(); // the data now holds this reference
    }
    return S_OK;
}

// Normal data is used up by one unmarshalling, whether the object then answers
// riid or not; table data stays valid until ReleaseMarshalData.
HRESULT STDMETHODCALLTYPE EmbeddedFreeThreadedMarshaler::UnmarshalInterface(IStream* stream,
                                                                            REFIID riid,
                                                                            void** object) {
    if (!object) {
        return E_POINTER;
    }
    *object = nullptr;
    InProcessReference reference{};
    if (HRESULT result = read_reference(stream, reference); FAILED(result)) {
        return result;
    }
    const HRESULT result = pointer_of(reference)->QueryInterface(riid, object);
    if (reference.flags == MSHLFLAGS_NORMAL) {
        release_marshalled(reference);
    }
    return result;
}

HRESULT STDMETHODCALLTYPE EmbeddedFreeThreadedMarshaler::ReleaseMarshalData(IStream* stream) {
    InProcessReference reference{};
    if (HRESULT result = read_reference(stream, reference); FAILED(result)) {
        return result;
    }
    release_marshalled(reference);
    return S_OK;
}

// Within the process there is nothing to cut; other processes lose the object.
HRESULT STDMETHODCALLTYPE EmbeddedFreeThreadedMarshaler::DisconnectObject(DWORD) {
    const HRESULT result =
        throughStandard(IID_IUnknown, MSHCTX_LOCAL, MSHLFLAGS_NORMAL,
                        [](IMarshal* standard) { return standard->DisconnectObject(0); });
    return result == CO_E_DLLNOTFOUND ? S_OK : result;
}

} // namespace knobset::com

namespace {

// A marshaler of its own: this non-delegating unknown owns the block.
class FreeThreadedMarshaler final : public knobset::platform::RefCounted<IUnknown> {
public:
    explicit FreeThreadedMarshaler(IUnknown* outer) : marshal_(outer ? outer : this) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (object && riid == IID_IMarshal) {
            marshal_.AddRef();
            *object = static_cast<IMarshal*>(&marshal_);
            return S_OK;
        }
        return RefCounted::QueryInterface(riid, object);
    }

private:
    knobset::com::EmbeddedFreeThreadedMarshaler marshal_;
};

} // namespace

HRESULT WINAPI CoCreateFreeThreadedMarshaler(LPUNKNOWN outer, LPUNKNOWN* marshaler) {
    if (!marshaler) {
        return E_INVALIDARG;
    }
    auto* created = new (std::nothrow) FreeThreadedMarshaler(outer);
    *marshaler = created;
    return created ? S_OK : E_OUTOFMEMORY;
}
