// Arguments on the wire: BSTRs, VARIANTs, interface pointers, object references.
#include "platform/com_ptr.h"
#include "protocol.h"

#include "platform/com.h"
#include "platform/rpc_wire.h"

namespace knobset::rpc {
namespace {

using platform::ComPtr;

enum class Presence : BYTE { null = 0, present = 1 };

// The VARIANT types that travel as the bytes of their value.
bool is_scalar(VARTYPE type) {
    switch (type) {
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_I8:
    case VT_UI8:
    case VT_R4:
    case VT_R8:
    case VT_BOOL:
    case VT_ERROR:
    case VT_CY:
    case VT_DATE:
        return true;
    default:
        return false;
    }
}

} // namespace

void write_bstr(Writer& writer, BSTR text) {
    writer.value(text ? Presence::present : Presence::null);
    if (text) {
        const UINT length = SysStringLen(text);
        writer.value(static_cast<std::uint32_t>(length));
        writer.bytes(text, length * sizeof(OLECHAR));
    }
}

HRESULT read_bstr(Reader& reader, BSTR& text) {
    text = nullptr;
    Presence presence{};
    if (!reader.value(presence) || (presence != Presence::null && presence != Presence::present)) {
        return RPC_E_INVALID_DATA;
    }
    if (presence == Presence::null) {
        return S_OK;
    }
    std::uint32_t length = 0;
    if (!reader.value(length) || length > reader.left() / sizeof(OLECHAR)) {
        return RPC_E_INVALID_DATA;
    }
    const BYTE* characters = reader.take(length * sizeof(OLECHAR));
    text = SysAllocStringLen(nullptr, length);
    if (!text) {
        return E_OUTOFMEMORY;
    }
    std::memcpy(text, characters, length * sizeof(OLECHAR));
    return S_OK;
}

HRESULT write_interface(Writer& writer, REFIID riid, IUnknown* object, IRpcChannelBuffer* channel) {
    if (!object) {
        writer.value(std::uint32_t{0});
        return S_OK;
    }
    DWORD context = MSHCTX_LOCAL;
    void* contextData = nullptr;
    if (channel) {
        channel->GetDestCtx(&context, &contextData);
    }
    ComPtr<IStream> stream;
    if (HRESULT result = CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()); FAILED(result)) {
        return result;
    }
    if (HRESULT result =
            CoMarshalInterface(stream.Get(), riid, object, context, contextData, MSHLFLAGS_NORMAL);
        FAILED(result)) {
        return result;
    }
    ULARGE_INTEGER size{};
    LARGE_INTEGER start{};
    if (HRESULT result = stream->Seek(start, STREAM_SEEK_CUR, &size); FAILED(result)) {
        return result;
    }
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    const auto length = static_cast<std::uint32_t>(size.QuadPart);
    writer.value(length);
    const std::size_t at = writer.data().size();
    writer.data().resize(at + length);
    ULONG read = 0;
    stream->Read(writer.data().data() + at, length, &read);
    return read == length ? S_OK : E_UNEXPECTED;
}

HRESULT read_interface(Reader& reader, REFIID riid, void** object) {
    *object = nullptr;
    std::uint32_t length = 0;
    if (!reader.value(length) || length > reader.left()) {
        return RPC_E_INVALID_DATA;
    }
    if (length == 0) {
        return S_OK;
    }
    const BYTE* data = reader.take(length);
    ComPtr<IStream> stream;
    if (HRESULT result = CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()); FAILED(result)) {
        return result;
    }
    ULONG written = 0;
    if (HRESULT result = stream->Write(data, length, &written); FAILED(result)) {
        return result;
    }
    LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    const HRESULT result = CoUnmarshalInterface(stream.Get(), riid, object);
    return result == RPC_E_INVALID_OBJREF ? RPC_E_INVALID_DATA : result;
}

HRESULT write_variant(Writer& writer, const VARIANT& value, IRpcChannelBuffer* channel) {
    const VARTYPE type = value.vt;
    if (type == VT_EMPTY || type == VT_NULL) {
        writer.value(type);
        return S_OK;
    }
    if (is_scalar(type)) {
        writer.value(type);
        writer.value(value.llVal);
        return S_OK;
    }
    if (type == VT_BSTR) {
        writer.value(type);
        write_bstr(writer, value.bstrVal);
        return S_OK;
    }
    if (type == VT_UNKNOWN || type == VT_DISPATCH) {
        writer.value(type);
        return write_interface(writer, type == VT_UNKNOWN ? IID_IUnknown : IID_IDispatch,
                               value.punkVal, channel);
    }
    return DISP_E_BADVARTYPE;
}

HRESULT read_variant(Reader& reader, VARIANT& value) {
    VariantInit(&value);
    VARTYPE type = VT_EMPTY;
    if (!reader.value(type)) {
        return RPC_E_INVALID_DATA;
    }
    if (type == VT_EMPTY || type == VT_NULL) {
        value.vt = type;
        return S_OK;
    }
    if (is_scalar(type)) {
        if (!reader.value(value.llVal)) {
            return RPC_E_INVALID_DATA;
        }
        value.vt = type;
        return S_OK;
    }
    HRESULT result = RPC_E_INVALID_DATA;
    if (type == VT_BSTR) {
        result = read_bstr(reader, value.bstrVal);
    } else if (type == VT_UNKNOWN || type == VT_DISPATCH) {
        result = read_interface(reader, type == VT_UNKNOWN ? IID_IUnknown : IID_IDispatch,
                                reinterpret_cast<void**>(&value.punkVal));
    }
    if (SUCCEEDED(result)) {
        value.vt = type;
    }
    return result;
}

void write_reference(Writer& writer, const ObjectReference& reference) {
    writer.value(object_reference_signature);
    writer.value(reference.kind);
    writer.value(reference.session);
    writer.value(reference.object);
    writer.value(reference.iid);
    writer.value(static_cast<std::uint16_t>(reference.endpoint.size()));
    writer.bytes(reference.endpoint.data(), reference.endpoint.size());
}

bool read_reference(Reader& reader, ObjectReference& reference) {
    std::uint32_t signature = 0;
    std::uint16_t length = 0;
    if (!reader.value(signature) || signature != object_reference_signature ||
        !reader.value(reference.kind) || !reader.value(reference.session) ||
        !reader.value(reference.object) || !reader.value(reference.iid) || !reader.value(length) ||
        length == 0 || length > longest_endpoint) {
        return false;
    }
    if (reference.kind != ReferenceKind::pending && reference.kind != ReferenceKind::credited &&
        reference.kind != ReferenceKind::table_strong &&
        reference.kind != ReferenceKind::table_weak) {
        return false;
    }
    const BYTE* endpoint = reader.take(length);
    if (!endpoint) {
        return false;
    }
    reference.endpoint.assign(reinterpret_cast<const char*>(endpoint), length);
    return true;
}

} // namespace knobset::rpc
