// The bytes of a call between processes (Linux): little helpers that write and read
// the arguments of a request or a reply. Every read is bounded by the frame, and no
// length read from a peer sizes an allocation beyond the frame it arrived in.
#pragma once

#include "platform/automation.h"
#include "platform/rpcproxy.h"
#include "platform/types.h"

#include <cstddef>
#include <cstring>
#include <type_traits>
#include <vector>

namespace knobset::rpc {

// No frame of either direction is larger.
inline constexpr std::size_t max_frame_size = 1u << 20;

class Writer {
public:
    template <class T>
    requires std::is_trivially_copyable_v<T>
    void value(const T& item) { bytes(&item, sizeof item); }
    // resize and copy rather than a range insert: GCC 12 at -O3 warns falsely about the
    // insert's memmove.
    void bytes(const void* data, std::size_t size) {
        if (size == 0) {
            return;
        }
        const std::size_t at = bytes_.size();
        bytes_.resize(at + size);
        std::memcpy(bytes_.data() + at, data, size);
    }
    const std::vector<BYTE>& data() const { return bytes_; }
    std::vector<BYTE>& data() { return bytes_; }
    void clear() { bytes_.clear(); }

private:
    std::vector<BYTE> bytes_;
};

class Reader {
public:
    Reader(const void* data, std::size_t size)
        : next_(static_cast<const BYTE*>(data)), end_(next_ + size) {}

    template <class T>
    requires std::is_trivially_copyable_v<T>
    bool value(T& item) {
        const BYTE* start = take(sizeof item);
        if (!start) {
            return false;
        }
        std::memcpy(&item, start, sizeof item);
        return true;
    }
    // size bytes in place, or null when fewer are left.
    const BYTE* take(std::size_t size) {
        if (static_cast<std::size_t>(end_ - next_) < size) {
            return nullptr;
        }
        const BYTE* start = next_;
        next_ += size;
        return start;
    }
    std::size_t left() const { return static_cast<std::size_t>(end_ - next_); }
    bool at_end() const { return next_ == end_; }

private:
    const BYTE* next_;
    const BYTE* end_;
};

// A BSTR, null included. S_OK, or RPC_E_INVALID_DATA for bytes that are no BSTR.
void write_bstr(Writer& writer, BSTR text);
HRESULT read_bstr(Reader& reader, BSTR& text);

// An interface pointer (null included) as marshalled data for the process at the other
// end of channel. The reader unmarshals it as riid and takes over its reference.
HRESULT write_interface(Writer& writer, REFIID riid, IUnknown* object, IRpcChannelBuffer* channel);
HRESULT read_interface(Reader& reader, REFIID riid, void** object);

// A VARIANT of the scalar types, VT_BSTR, VT_UNKNOWN and VT_DISPATCH (as interface
// pointers); DISP_E_BADVARTYPE for the others (arrays, references).
HRESULT write_variant(Writer& writer, const VARIANT& value, IRpcChannelBuffer* channel);
HRESULT read_variant(Reader& reader, VARIANT& value);

} // namespace knobset::rpc
