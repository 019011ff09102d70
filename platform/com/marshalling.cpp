// Marshalling interface pointers through streams. The data starts with a header that
// names the class able to unmarshal it; objects without a marshaler of their own are
// passed like free-threaded ones, since every thread shares one apartment (and, for
// another process, through standard marshalling).
#include "com_ref.h"

#include "platform/com.h"

namespace {

using knobset::com::ComRef;

constexpr DWORD header_signature = 0x4D53484B; // "KHSM"

struct MarshalHeader {
    DWORD signature;
    IID iid;            // the interface marshalled, for unmarshalling with GUID_NULL
    CLSID unmarshaller; // the class whose IMarshal reads the rest
};

HRESULT marshaler_of(IUnknown* object, ComRef<IMarshal>& marshaler) {
    if (SUCCEEDED(object->QueryInterface(IID_IMarshal, marshaler.put_void()))) {
        return S_OK;
    }
    ComRef<IUnknown> standIn;
    if (HRESULT result = CoCreateFreeThreadedMarshaler(nullptr, standIn.put()); FAILED(result)) {
        return result;
    }
    return standIn->QueryInterface(IID_IMarshal, marshaler.put_void());
}

HRESULT unmarshaller_of(REFCLSID unmarshaller, ComRef<IMarshal>& marshaler) {
    if (unmarshaller == CLSID_StdMarshal) {
        return CoGetStandardMarshal(IID_IUnknown, nullptr, MSHCTX_LOCAL, nullptr, MSHLFLAGS_NORMAL,
                                    marshaler.put());
    }
    if (unmarshaller == CLSID_InProcFreeMarshaler) {
        ComRef<IUnknown> created;
        if (HRESULT result = CoCreateFreeThreadedMarshaler(nullptr, created.put());
            FAILED(result)) {
            return result;
        }
        return created->QueryInterface(IID_IMarshal, marshaler.put_void());
    }
    return CoCreateInstance(unmarshaller, nullptr, CLSCTX_INPROC_SERVER, IID_IMarshal,
                            marshaler.put_void());
}

HRESULT read_header(IStream* stream, MarshalHeader& header, ComRef<IMarshal>& marshaler) {
    if (!stream) {
        return E_INVALIDARG;
    }
    ULONG read = 0;
    if (HRESULT result = stream->Read(&header, sizeof header, &read); FAILED(result)) {
        return result;
    }
    if (read != sizeof header || header.signature != header_signature) {
        return RPC_E_INVALID_OBJREF;
    }
    return unmarshaller_of(header.unmarshaller, marshaler);
}

} // namespace

HRESULT WINAPI CoGetMarshalSizeMax(ULONG* size, REFIID riid, LPUNKNOWN object, DWORD destContext,
                                   LPVOID destContextData, DWORD flags) {
    if (!size || !object) {
        return E_INVALIDARG;
    }
    *size = 0;
    ComRef<IMarshal> marshaler;
    if (HRESULT result = marshaler_of(object, marshaler); FAILED(result)) {
        return result;
    }
    DWORD dataSize = 0;
    if (HRESULT result = marshaler->GetMarshalSizeMax(riid, object, destContext, destContextData,
                                                      flags, &dataSize);
        FAILED(result)) {
        return result;
    }
    *size = sizeof(MarshalHeader) + dataSize;
    return S_OK;
}

HRESULT WINAPI CoMarshalInterface(LPSTREAM stream, REFIID riid, LPUNKNOWN object, DWORD destContext,
                                  LPVOID destContextData, DWORD flags) {
    if (!stream || !object) {
        return E_INVALIDARG;
    }
    ComRef<IUnknown> asked;
    if (HRESULT result = object->QueryInterface(riid, asked.put_void()); FAILED(result)) {
        return result;
    }
    ComRef<IMarshal> marshaler;
    if (HRESULT result = marshaler_of(object, marshaler); FAILED(result)) {
        return result;
    }
    MarshalHeader header{header_signature, riid, GUID_NULL};
    if (HRESULT result = marshaler->GetUnmarshalClass(riid, asked.get(), destContext,
                                                      destContextData, flags, &header.unmarshaller);
        FAILED(result)) {
        return result;
    }
    ULONG written = 0;
    if (HRESULT result = stream->Write(&header, sizeof header, &written); FAILED(result)) {
        return result;
    }
    if (written != sizeof header) {
        return STG_E_MEDIUMFULL;
    }
    return marshaler->MarshalInterface(stream, riid, asked.get(), destContext, destContextData,
                                       flags);
}

HRESULT WINAPI CoUnmarshalInterface(LPSTREAM stream, REFIID riid, LPVOID* object) {
    if (!object) {
        return E_INVALIDARG;
    }
    *object = nullptr;
    MarshalHeader header{};
    ComRef<IMarshal> marshaler;
    if (HRESULT result = read_header(stream, header, marshaler); FAILED(result)) {
        return result;
    }
    return marshaler->UnmarshalInterface(stream, riid == GUID_NULL ? header.iid : riid, object);
}

HRESULT WINAPI CoReleaseMarshalData(LPSTREAM stream) {
    MarshalHeader header{};
    ComRef<IMarshal> marshaler;
    if (HRESULT result = read_header(stream, header, marshaler); FAILED(result)) {
        return result;
    }
    return marshaler->ReleaseMarshalData(stream);
}

HRESULT WINAPI CoMarshalInterThreadInterfaceInStream(REFIID riid, LPUNKNOWN object,
                                                     LPSTREAM* stream) {
    if (!stream || !object) {
        return E_INVALIDARG;
    }
    *stream = nullptr;
    ComRef<IStream> created;
    if (HRESULT result = CreateStreamOnHGlobal(nullptr, TRUE, created.put()); FAILED(result)) {
        return result;
    }
    if (HRESULT result = CoMarshalInterface(created.get(), riid, object, MSHCTX_INPROC, nullptr,
                                            MSHLFLAGS_NORMAL);
        FAILED(result)) {
        return result;
    }
    LARGE_INTEGER start{};
    if (HRESULT result = created->Seek(start, STREAM_SEEK_SET, nullptr); FAILED(result)) {
        return result;
    }
    *stream = created.detach();
    return S_OK;
}

// Releases the stream whether or not unmarshalling succeeds.
HRESULT WINAPI CoGetInterfaceAndReleaseStream(LPSTREAM stream, REFIID riid, LPVOID* object) {
    const ComRef<IStream> owned(stream);
    if (!stream || !object) {
        return E_INVALIDARG;
    }
    return CoUnmarshalInterface(stream, riid, object);
}
