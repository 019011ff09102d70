// A configuration handed to another process on this machine: marshal() gives the bytes,
// the other process passes them to unmarshal() once and reads through proxies while the
// first process keeps its configuration.
#pragma once

#include "configuration.h"

#include <string>
#include <string_view>

namespace knobset {

// MSHCTX_LOCAL, MSHLFLAGS_NORMAL.
inline std::string marshal(const Configuration& configuration) {
    Ref<IStream> stream;
    check(CreateStreamOnHGlobal(nullptr, TRUE, stream.put()), "CreateStreamOnHGlobal");
    check(CoMarshalInterface(stream.get(), IID_ITrnKnobset, configuration.get(), MSHCTX_LOCAL,
                             nullptr, MSHLFLAGS_NORMAL),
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

inline Configuration unmarshal(std::string_view bytes) {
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
    return Configuration::adopt(std::move(configuration));
}

} // namespace knobset
