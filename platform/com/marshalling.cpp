// Marshalling interface pointers through streams. The data starts with a header that
// names the class able to unmarshal it; objects without a marshaler of their own are
// passed like free-threaded ones, since every thread shares one apartment (and, for
// another process, through standard marshalling).
#include "platform/com.h"
#include "platform/com_ptr.h"

namespace {

using knobset::platform::ComPtr;

constexpr DWORD header_signature = 0x4D53484B; // "KHSM"

struct MarshalHeader {
    DWORD signature;
    IID iid;            // the interface marshalled, for unmarshalling with GUID_NULL
    CLSID unmarshaller; // the class whose IMarshal reads the rest
};

HRESULT marshaler_of(IUnknown* object, ComPtr<IMarshal>& marshaler) {
    if (SUCCEEDED(object->QueryInterface(IID_IMarshal, marshaler.PutVoid()))) {
        return S_OK;
    }
    ComPtr<IUnknown> standIn;
    if (HRESULT result = CoCreateFreeThreadedMarshaler(nullptr, standIn.Put()); FAILED(result)) {
        return result;
    }
    return standIn->QueryInterface(IID_IMarshal, marshaler.PutVoid());
}

HRESULT unmarshaller_of(REFCLSID unmarshaller, ComPtr<IMarshal>& marshaler) {
    if (unmarshaller == CLSID_StdMarshal) {
        return CoGetStandardMarshal(IID_IUnknown, nullptr, MSHCTX_LOCAL, nullptr, MSHLFLAGS_NORMAL,
                                    marshaler.Put());
    }
    if (unmarshaller == CLSID_InProcFreeMarshaler) {
        ComPtr<IUnknown> created;
        if (HRESULT result = CoCreateFreeThreadedMarshaler(nullptr, created.Put());
            FAILED(result)) {
            return result;
        }
        return created->QueryInterface(IID_IMarshal, marshaler.PutVoid());
    }
    return CoCreateInstance(unmarshaller, nullptr, CLSCTX_INPROC_SERVER, IID_IMarshal,
                            marshaler.PutVoid());
}

HRESULT read_header(IStream* stream, MarshalHeader& header, ComPtr<IMarshal>& marshaler) {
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
    ComPtr<IMarshal> marshaler;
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
    ComPtr<IUnknown> asked;
    if (HRESULT result = object->QueryInterface(riid, asked.PutVoid()); FAILED(result)) {
        return result;
    }
    ComPtr<IMarshal> marshaler;
    if (HRESULT result = marshaler_of(object, marshaler); FAILED(result)) {
        return result;
    }
    MarshalHeader header{header_signature, riid, GUID_NULL};
    if (HRESULT result = marshaler->GetUnmarshalClass(riid, asked.Get(), destContext,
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
    return marshaler->MarshalInterface(stream, riid, asked.Get(), destContext, destContextData,
                                       flags);
}

HRESULT WINAPI CoUnmarshalInterface(LPSTREAM stream, REFIID riid, LPVOID* object) {
    if (!object) {
        return E_INVALIDARG;
    }
    *object = nullptr;
    MarshalHeader header{};
    ComPtr<IMarshal> marshaler;
    if (HRESULT result = read_header(stream, header, marshaler); FAILED(result)) {
        return result;
    }
    return marshaler->UnmarshalInterface(stream, riid == GUID_NULL ? header.iid : riid, object);
}

HRESULT WINAPI CoReleaseMarshalData(LPSTREAM stream) {
    MarshalHeader header{};
    ComPtr<IMarshal> marshaler;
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
    ComPtr<IStream> created;
    if (HRESULT result = CreateStreamOnHGlobal(nullptr, TRUE, created.Put()); FAILED(result)) {
        return result;
    }
    if (HRESULT result = CoMarshalInterface(created.Get(), riid, object, MSHCTX_INPROC, nullptr,
                                            MSHLFLAGS_NORMAL);
        FAILED(result)) {
        return result;
    }
    LARGE_INTEGER start{};
    if (HRESULT result = created->Seek(start, STREAM_SEEK_SET, nullptr); FAILED(result)) {
        return result;
    }
    *stream = created.Detach();
    return S_OK;
}

// Releases the stream whether or not unmarshalling succeeds.
HRESULT WINAPI CoGetInterfaceAndReleaseStream(LPSTREAM stream, REFIID riid, LPVOID* object) {
    const auto owned = ComPtr<IStream>::Adopt(stream);
    if (!stream || !object) {
        return E_INVALIDARG;
    }
    return CoUnmarshalInterface(stream, riid, object);
}
