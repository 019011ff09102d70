// The free-threaded marshaler: an aggregatable IMarshal that, within the process,
// passes the raw interface pointer, so that every apartment calls the object directly;
// for another process it hands the work to standard marshalling.
#include "com_ref.h"

#include "platform/com.h"

#include <atomic>
#include <new>

namespace {

using knobset::com::ComRef;

// What the marshaler writes: the pointer, the reference it holds (unless weak), and
// the process, so that data carried to another process is refused, not dereferenced.
struct InProcessReference {
    DWORD flags;
    DWORD processId;
    std::uint64_t pointer;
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
        reference.pointer == 0) {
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
        ComRef<IUnknown> held(pointer_of(reference));
    }
}

class FreeThreadedMarshaler final : public IMarshal {
public:
    explicit FreeThreadedMarshaler(IUnknown* outer)
        : inner_(*this), controlling_(outer ? outer : &inner_) {}

    IUnknown* inner() { return &inner_; }

    // IMarshal's IUnknown is the controlling unknown's.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        return controlling_->QueryInterface(riid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return controlling_->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return controlling_->Release(); }

    HRESULT STDMETHODCALLTYPE GetUnmarshalClass(REFIID riid, void* object, DWORD destContext,
                                                void* destContextData, DWORD flags,
                                                CLSID* unmarshalClass) override {
        if (!unmarshalClass) {
            return E_POINTER;
        }
        if (!stays_in_process(destContext)) {
            return through_standard(riid, destContext, flags, [&](IMarshal* standard) {
                return standard->GetUnmarshalClass(riid, object, destContext, destContextData,
                                                   flags, unmarshalClass);
            });
        }
        *unmarshalClass = CLSID_InProcFreeMarshaler;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetMarshalSizeMax(REFIID riid, void* object, DWORD destContext,
                                                void* destContextData, DWORD flags,
                                                DWORD* size) override {
        if (!size) {
            return E_POINTER;
        }
        if (!stays_in_process(destContext)) {
            return through_standard(riid, destContext, flags, [&](IMarshal* standard) {
                return standard->GetMarshalSizeMax(riid, object, destContext, destContextData,
                                                   flags, size);
            });
        }
        *size = sizeof(InProcessReference);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE MarshalInterface(IStream* stream, REFIID riid, void* object,
                                               DWORD destContext, void* destContextData,
                                               DWORD flags) override {
        if (!stream || !object) {
            return E_INVALIDARG;
        }
        if (!stays_in_process(destContext)) {
            return through_standard(riid, destContext, flags, [&](IMarshal* standard) {
                return standard->MarshalInterface(stream, riid, object, destContext,
                                                  destContextData, flags);
            });
        }
        ComRef<IUnknown> marshalled;
        if (HRESULT result =
                static_cast<IUnknown*>(object)->QueryInterface(riid, marshalled.put_void());
            FAILED(result)) {
            return result;
        }
        const InProcessReference reference{
            flags, GetCurrentProcessId(),
            reinterpret_cast<std::uintptr_t>(static_cast<void*>(marshalled.get()))};
        ULONG written = 0;
        const HRESULT result = stream->Write(&reference, sizeof reference, &written);
        if (FAILED(result)) {
            return result;
        }
        if (written != sizeof reference) {
            return STG_E_MEDIUMFULL;
        }
        if (flags != MSHLFLAGS_TABLEWEAK) {
            marshalled.detach(); // the data now holds this reference
        }
        return S_OK;
    }

    // Normal data is used up by one unmarshalling, whether the object then answers
    // riid or not; table data stays valid until ReleaseMarshalData.
    HRESULT STDMETHODCALLTYPE UnmarshalInterface(IStream* stream, REFIID riid,
                                                 void** object) override {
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

    HRESULT STDMETHODCALLTYPE ReleaseMarshalData(IStream* stream) override {
        InProcessReference reference{};
        if (HRESULT result = read_reference(stream, reference); FAILED(result)) {
            return result;
        }
        release_marshalled(reference);
        return S_OK;
    }

    // Within the process there is nothing to cut; other processes lose the object.
    HRESULT STDMETHODCALLTYPE DisconnectObject(DWORD) override {
        const HRESULT result =
            through_standard(IID_IUnknown, MSHCTX_LOCAL, MSHLFLAGS_NORMAL,
                             [](IMarshal* standard) { return standard->DisconnectObject(0); });
        return result == CO_E_DLLNOTFOUND ? S_OK : result;
    }

private:
    // call on the standard marshaler of the object.
    template <class Call>
    HRESULT through_standard(REFIID riid, DWORD destContext, DWORD flags, Call call) {
        ComRef<IMarshal> standard;
        if (HRESULT result = CoGetStandardMarshal(riid, controlling_, destContext, nullptr, flags,
                                                  standard.put());
            FAILED(result)) {
            return result;
        }
        return call(standard.get());
    }

    // The non-delegating unknown: it owns the marshaler's lifetime.
    class NonDelegating final : public IUnknown {
    public:
        explicit NonDelegating(FreeThreadedMarshaler& owner) : owner_(owner) {}

        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
            if (!object) {
                return E_POINTER;
            }
            if (riid == IID_IUnknown) {
                AddRef();
                *object = static_cast<IUnknown*>(this);
                return S_OK;
            }
            if (riid == IID_IMarshal) {
                owner_.AddRef();
                *object = static_cast<IMarshal*>(&owner_);
                return S_OK;
            }
            *object = nullptr;
            return E_NOINTERFACE;
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
        ULONG STDMETHODCALLTYPE Release() override {
            const ULONG left = --references_;
            if (left == 0) {
                delete &owner_;
            }
            return left;
        }

    private:
        FreeThreadedMarshaler& owner_;
        std::atomic<ULONG> references_{1};
    };

    ~FreeThreadedMarshaler() = default;

    NonDelegating inner_;
    IUnknown* controlling_;
};

} // namespace

HRESULT WINAPI CoCreateFreeThreadedMarshaler(LPUNKNOWN outer, LPUNKNOWN* marshaler) {
    if (!marshaler) {
        return E_INVALIDARG;
    }
    auto* created = new (std::nothrow) FreeThreadedMarshaler(outer);
    *marshaler = created ? created->inner() : nullptr;
    return created ? S_OK : E_OUTOFMEMORY;
}
