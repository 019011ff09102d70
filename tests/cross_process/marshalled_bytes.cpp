/*
 * Carries a COM interface pointer between processes as text. The marshal data that
 * CoMarshalInterface writes to a memory stream becomes lowercase hexadecimal, and the receiving
 * side turns the text back into a stream, which it either unmarshals or releases. Data marshalled
 * with MSHLFLAGS_NORMAL is good for one use, so a text goes to one of the two, once.
 */
#include "marshalled_bytes.h"

#include "knobset/host/holders.h"
#include "platform/digits.h"

#include <string_view>

namespace knobset::test {

std::string to_hex(const std::string& bytes) {
    std::string text;
    for (const char byte : bytes) {
        // The cast keeps bytes from 0x80 up from becoming negative where char is signed. Byte 0x0A
        // gives "0a": from_hex relies on two digits for each byte.
        platform::AppendDigits(text, static_cast<unsigned char>(byte), platform::Radix::Hex, 2,
                               platform::LetterCase::Lower);
    }
    return text;
}

// Garbage in the text throws: it was never written by to_hex.
std::string from_hex(const std::string& text) {
    const std::string_view digits = text;
    std::string bytes;
    // With i + 1 on the left, an empty text makes no pass and no unsigned subtraction can wrap.
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        bytes.push_back(static_cast<char>(
            platform::ReadDigits(digits.substr(i, 2), platform::Radix::Hex).value()));
    }
    return bytes;
}

std::string marshal_to_text(IUnknown* object, REFIID riid) {
    Ref<IStream> stream;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.put())) ||
        FAILED(CoMarshalInterface(stream.get(), riid, object, MSHCTX_LOCAL, nullptr,
                                  MSHLFLAGS_NORMAL))) {
        return {};
    }
    ULARGE_INTEGER size{};
    LARGE_INTEGER start{};
    // Moving by zero from the current position reports how many bytes were written; the second
    // seek rewinds, since Read starts at the current position.
    stream->Seek(start, STREAM_SEEK_CUR, &size);
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
    ULONG read = 0;
    stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
    return to_hex(bytes);
}

namespace {

// A stream at the start of the bytes the text stands for.
HRESULT stream_of(const std::string& text, Ref<IStream>& stream) {
    const std::string bytes = from_hex(text);
    if (HRESULT result = CreateStreamOnHGlobal(nullptr, TRUE, stream.put()); FAILED(result)) {
        return result;
    }
    ULONG written = 0;
    stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    // Write leaves the position behind the last byte, so without this seek the caller would read
    // from the end.
    LARGE_INTEGER start{};
    return stream->Seek(start, STREAM_SEEK_SET, nullptr);
}

} // namespace

HRESULT unmarshal_from_text(const std::string& text, REFIID riid, void** object) {
    Ref<IStream> stream;
    if (HRESULT result = stream_of(text, stream); FAILED(result)) {
        return result;
    }
    return CoUnmarshalInterface(stream.get(), riid, object);
}

HRESULT release_from_text(const std::string& text) {
    Ref<IStream> stream;
    if (HRESULT result = stream_of(text, stream); FAILED(result)) {
        return result;
    }
    return CoReleaseMarshalData(stream.get());
}

} // namespace knobset::test
