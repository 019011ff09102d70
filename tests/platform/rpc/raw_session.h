// A peer of the exporter that speaks its frames directly, for what a proxy never does on
// its own (claims without a proxy, many calls at once), and the marshalled data it reads.
#pragma once

#include "protocol.h"

#include "platform/com.h"
#include "platform/com_ptr.h"

#include <string>

namespace knobset::test {

struct Marshalled {
    platform::ComPtr<IStream> stream; // rewound
    rpc::ObjectReference reference;
};

// object marshalled for another process (MSHCTX_LOCAL) with flags.
Marshalled marshal_for_peer(IUnknown* object, REFIID riid, DWORD flags);

class RawSession {
public:
    // Connected and welcomed; connected() tells.
    explicit RawSession(const std::string& endpoint);
    RawSession(const RawSession&) = delete;
    RawSession& operator=(const RawSession&) = delete;
    ~RawSession();

    bool connected() const { return connected_; }
    HRESULT send(const rpc::Writer& frame);
    // The kind and result of the next frame.
    HRESULT receive(rpc::FrameKind& kind);

    // A reference for this session, as an importer claims one: the exporter's answer.
    HRESULT claim(const rpc::ObjectReference& reference);
    // Gives up one reference the session holds (no answer).
    HRESULT release(std::uint64_t object);

private:
    int fd_;
    bool connected_ = false;
};

} // namespace knobset::test
