#include "handover.h"

namespace knobset::tool {

std::string handover_frame(int code, std::string_view bytes) {
    return std::to_string(code) + " " + std::to_string(bytes.size()) + "\n" + std::string(bytes);
}

std::string marshalled(ITrnKnobset* configuration) {
    Ref<IStream> stream;
    check(CreateStreamOnHGlobal(nullptr, TRUE, stream.put()), "CreateStreamOnHGlobal");
    check(CoMarshalInterface(stream.get(), IID_ITrnKnobset, configuration, MSHCTX_LOCAL, nullptr,
                             MSHLFLAGS_NORMAL),
          "CoMarshalInterface");
    ULARGE_INTEGER size{};
    const LARGE_INTEGER start{};
    check(stream->Seek(start, STREAM_SEEK_CUR, &size), "IStream::Seek");
    check(stream->Seek(start, STREAM_SEEK_SET, nullptr), "IStream::Seek");
    std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
    ULONG read = 0;
    check(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read), "IStream::Read");
    bytes.resize(read);
    return bytes;
}

knobset::Configuration unmarshalled(const std::string& bytes) {
    Ref<IStream> stream;
    check(CreateStreamOnHGlobal(nullptr, TRUE, stream.put()), "CreateStreamOnHGlobal");
    ULONG written = 0;
    check(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written),
          "IStream::Write");
    const LARGE_INTEGER start{};
    check(stream->Seek(start, STREAM_SEEK_SET, nullptr), "IStream::Seek");
    Ref<ITrnKnobset> configuration;
    check(CoUnmarshalInterface(stream.get(), IID_ITrnKnobset, configuration.put_void()),
          "CoUnmarshalInterface");
    return knobset::Configuration::adopt(std::move(configuration));
}

} // namespace knobset::tool
