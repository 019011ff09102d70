// The frames between an importer and an exporter, and the marshalled form of an
// object reference. Both ends are on one machine and of one build: fields are in the
// machine's byte order.
#pragma once

#include "platform/rpc_wire.h"
#include "platform/types.h"

#include <cstdint>
#include <string>

namespace knobset::rpc {

enum class FrameKind : std::uint32_t {
    welcome = 1,         // exporter → importer: session id
    call = 2,            // object id, IID, method slot, the stub's request bytes
    query = 3,           // object id, IID: does the object answer it (and is there a stub)?
    claim = 4,           // object id, reference kind: a reference for the session
    release = 5,         // object id, count: gives up references (no reply)
    release_marshal = 6, // object id, reference kind: data that will not be unmarshalled
    reply = 7,           // the call's result, then what the request asks for
};

struct FrameHeader {
    FrameKind kind;
    std::uint32_t call; // matches a reply to its request; 0 for frames without a reply
};

// A reply to a call: after the result, whether error information follows.
enum class ErrorInfoFlag : BYTE { none = 0, present = 1 };

// How the reference that travels with marshalled data is held until it is unmarshalled.
enum class ReferenceKind : std::uint32_t {
    pending = 0,      // by the exporter, until an importer claims it or it expires
    credited = 1,     // already by the session the reply travels on
    table_strong = 2, // by the exporter until the data is released; each importer adds its own
    table_weak = 3,   // the entry, not the object: it goes with the last strong reference
};

inline constexpr std::uint32_t object_reference_signature = 0x4652524B; // "KRRF"
inline constexpr std::size_t longest_endpoint = 107;                    // sun_path, less its end

struct ObjectReference {
    ReferenceKind kind = ReferenceKind::pending;
    std::uint64_t session = 0;
    std::uint64_t object = 0;
    IID iid{};
    std::string endpoint;
};

// The largest marshalled ObjectReference.
inline constexpr std::size_t object_reference_size = sizeof(std::uint32_t) * 2 +
                                                     sizeof(std::uint64_t) * 2 + sizeof(IID) +
                                                     sizeof(std::uint16_t) + longest_endpoint;

void write_reference(Writer& writer, const ObjectReference& reference);
bool read_reference(Reader& reader, ObjectReference& reference);

} // namespace knobset::rpc
