// Frames on a stream socket: a 32-bit length, then that many bytes. A length over the
// fixed limit is refused before anything is allocated for it.
#pragma once

#include "platform/types.h"

#include <cstdint>
#include <vector>

namespace knobset::rpc {

// S_OK; RPC_E_DISCONNECTED when the peer is gone.
HRESULT send_frame(int fd, const std::vector<BYTE>& payload);

// S_OK with the payload; S_FALSE when the peer closed the connection between frames;
// RPC_E_INVALID_HEADER for an oversized length; RPC_E_INVALID_DATA for a frame cut short;
// RPC_E_DISCONNECTED when the connection fails.
HRESULT receive_frame(int fd, std::vector<BYTE>& payload);

// The user id of the process at the other end of a Unix socket, or false.
bool peer_user(int fd, std::uint32_t& uid);

} // namespace knobset::rpc
