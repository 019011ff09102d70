// Standard marshalling: the IMarshal of CLSID_StdMarshal. Bound to an object it exports
// the object; unbound it reads object references, of this process (the object itself)
// or of another (a proxy).
#include "standard_marshal.h"

#include "exporter.h"
#include "importer.h"
#include "platform/com_ptr.h"
#include "platform/out_of_memory.h"
#include "protocol.h"

#include "platform/com.h"
#include "platform/ref_counted.h"

#include <new>

namespace knobset::rpc {
namespace {

using platform::ComPtr;

// The fixed part of a marshalled reference, before the endpoint's characters.
constexpr std::size_t fixed_reference_size = object_reference_size - longest_endpoint;

HRESULT read_from(IStream* stream, ObjectReference& reference) {
    if (!stream) {
        return E_INVALIDARG;
    }
    BYTE data[object_reference_size];
    ULONG read = 0;
    if (HRESULT result = stream->Read(data, fixed_reference_size, &read); FAILED(result)) {
        return result;
    }
    std::uint16_t length = 0;
    if (read != fixed_reference_size) {
        return RPC_E_INVALID_OBJREF;
    }
    std::memcpy(&length, data + fixed_reference_size - sizeof length, sizeof length);
    if (length == 0 || length > longest_endpoint) {
        return RPC_E_INVALID_OBJREF;
    }
    if (HRESULT result = stream->Read(data + fixed_reference_size, length, &read); FAILED(result)) {
        return result;
    }
    Reader reader(data, fixed_reference_size + read);
    return read == length && read_reference(reader, reference) && reader.at_end()
               ? S_OK
               : RPC_E_INVALID_OBJREF;
}

bool ours(const ObjectReference& reference) {
    const Exporter* exporter = Exporter::existing();
    return exporter && exporter->endpoint() == reference.endpoint;
}

bool supported(DWORD destContext) {
    return destContext == MSHCTX_LOCAL || destContext == MSHCTX_NOSHAREDMEM ||
           destContext == MSHCTX_INPROC || destContext == MSHCTX_CROSSCTX;
}

class StandardMarshal final : public platform::RefCounted<IMarshal> {
public:
    explicit StandardMarshal(IUnknown* object) : object_(ComPtr<IUnknown>(object)) {}

    HRESULT STDMETHODCALLTYPE GetUnmarshalClass(REFIID, void*, DWORD destContext, void*, DWORD,
                                                CLSID* unmarshalClass) override {
        if (!unmarshalClass) {
            return E_POINTER;
        }
        if (!supported(destContext)) {
            return E_INVALIDARG;
        }
        *unmarshalClass = CLSID_StdMarshal;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetMarshalSizeMax(REFIID, void*, DWORD destContext, void*, DWORD,
                                                DWORD* size) override {
        if (!size) {
            return E_POINTER;
        }
        if (!supported(destContext)) {
            return E_INVALIDARG;
        }
        *size = object_reference_size;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE MarshalInterface(IStream* stream, REFIID riid, void* object,
                                               DWORD destContext, void* destContextData,
                                               DWORD flags) override {
        if (!stream || !object) {
            return E_INVALIDARG;
        }
        if (!supported(destContext)) {
            return E_INVALIDARG;
        }
        Exporter* exporter = Exporter::instance();
        if (!exporter) {
            return E_OUTOFMEMORY;
        }
        ObjectReference reference;
        if (HRESULT result = exporter->marshal(static_cast<IUnknown*>(object), riid, flags,
                                               destContextData, reference);
            FAILED(result)) {
            return result;
        }
        const HRESULT result = platform::ResultOrOutOfMemory([&] {
            Writer writer;
            write_reference(writer, reference);
            ULONG written = 0;
            const HRESULT wrote = stream->Write(writer.data().data(),
                                                static_cast<ULONG>(writer.data().size()), &written);
            return SUCCEEDED(wrote) && written != writer.data().size() ? STG_E_MEDIUMFULL : wrote;
        });
        if (FAILED(result)) {
            exporter->release_marshal_data(reference);
        }
        return result;
    }

    HRESULT STDMETHODCALLTYPE UnmarshalInterface(IStream* stream, REFIID riid,
                                                 void** object) override {
        if (!object) {
            return E_POINTER;
        }
        *object = nullptr;
        ObjectReference reference;
        if (HRESULT result = read_from(stream, reference); FAILED(result)) {
            return result;
        }
        const IID& asked = riid == GUID_NULL ? reference.iid : riid;
        if (ours(reference)) {
            return Exporter::existing()->unmarshal(reference, asked, object);
        }
        return import_reference(reference, asked, object);
    }

    HRESULT STDMETHODCALLTYPE ReleaseMarshalData(IStream* stream) override {
        ObjectReference reference;
        if (HRESULT result = read_from(stream, reference); FAILED(result)) {
            return result;
        }
        if (ours(reference)) {
            return Exporter::existing()->release_marshal_data(reference);
        }
        return release_imported(reference);
    }

    HRESULT STDMETHODCALLTYPE DisconnectObject(DWORD) override {
        Exporter* exporter = Exporter::existing();
        return exporter && object_ ? exporter->disconnect(object_.Get()) : S_OK;
    }

private:
    ~StandardMarshal() override = default;

    ComPtr<IUnknown> object_; // null for the unmarshalling side
};

} // namespace
} // namespace knobset::rpc

extern "C" HRESULT KnobsetRpcStandardMarshal(IUnknown* object, IMarshal** marshal) {
    if (!marshal) {
        return E_INVALIDARG;
    }
    *marshal = new (std::nothrow) knobset::rpc::StandardMarshal(object);
    return *marshal ? S_OK : E_OUTOFMEMORY;
}

extern "C" HRESULT KnobsetRpcDisconnectObject(IUnknown* object) {
    knobset::rpc::Exporter* exporter = knobset::rpc::Exporter::existing();
    return exporter ? exporter->disconnect(object) : S_OK;
}
