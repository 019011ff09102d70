// The process's exporter: the objects marshalled to other processes, one entry per
// object identity with one stub per interface, served to same-user peers that connect
// to the exporter's Unix socket.
#pragma once

#include "protocol.h"

#include "platform/unknown.h"

#include <chrono>

namespace knobset::rpc {

class Exporter {
public:
    // The exporter, listening from the first call on; null when it cannot listen.
    static Exporter* instance();
    // The exporter if it already listens.
    static Exporter* existing();

    virtual const std::string& endpoint() const = 0;

    // Exports object (once per identity) with a stub for riid, and describes it with the
    // reference that the data carries: one for an importer to claim (MSHLFLAGS_NORMAL),
    // one credited to the session that sessionToken names, or a table reference.
    virtual HRESULT marshal(IUnknown* object, REFIID riid, DWORD flags, void* sessionToken,
                            ObjectReference& reference) = 0;
    // Data of our own, unmarshalled in this process: the object itself.
    virtual HRESULT unmarshal(const ObjectReference& reference, REFIID riid, void** object) = 0;
    virtual HRESULT release_marshal_data(const ObjectReference& reference) = 0;
    // Drops the object's entry: its stubs and every reference importers hold.
    virtual HRESULT disconnect(IUnknown* object) = 0;

protected:
    ~Exporter() = default;
};

// How long a reference marshalled for an importer (MSHLFLAGS_NORMAL) waits to be claimed
// before the exporter gives it up; for data marshalled from then on. Tests shorten it.
void set_pending_lifetime(std::chrono::milliseconds lifetime);

} // namespace knobset::rpc
