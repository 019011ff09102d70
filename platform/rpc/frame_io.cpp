#include "frame_io.h"

#include "platform/rpc_wire.h"

#include <algorithm>
#include <cerrno>
#include <sys/socket.h>
#include <sys/uio.h>

namespace knobset::rpc {
namespace {

// Reads exactly size bytes: 1 done, 0 at end of stream before the first byte, -1 otherwise.
int read_exactly(int fd, BYTE* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::recv(fd, data + done, size - done, 0);
        if (got > 0) {
            done += static_cast<std::size_t>(got);
        } else if (got == 0) {
            return done == 0 ? 0 : -1;
        } else if (errno != EINTR) {
            return -1;
        }
    }
    return 1;
}

} // namespace

HRESULT send_frame(int fd, const std::vector<BYTE>& payload) {
    if (payload.size() > max_frame_size) {
        return RPC_E_INVALID_DATA;
    }
    const auto length = static_cast<std::uint32_t>(payload.size());
    iovec parts[2] = {{const_cast<std::uint32_t*>(&length), sizeof length},
                      {const_cast<BYTE*>(payload.data()), payload.size()}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = 2;
    std::size_t left = sizeof length + payload.size();
    while (left > 0) {
        const ssize_t sent = ::sendmsg(fd, &message, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) {
                continue;
            }
            return RPC_E_DISCONNECTED;
        }
        left -= static_cast<std::size_t>(sent);
        auto done = static_cast<std::size_t>(sent);
        while (done > 0 && message.msg_iovlen > 0) {
            const std::size_t step = std::min(done, message.msg_iov->iov_len);
            message.msg_iov->iov_base = static_cast<BYTE*>(message.msg_iov->iov_base) + step;
            message.msg_iov->iov_len -= step;
            done -= step;
            if (message.msg_iov->iov_len == 0) {
                ++message.msg_iov;
                --message.msg_iovlen;
            }
        }
    }
    return S_OK;
}

HRESULT receive_frame(int fd, std::vector<BYTE>& payload) {
    std::uint32_t length = 0;
    const int header = read_exactly(fd, reinterpret_cast<BYTE*>(&length), sizeof length);
    if (header == 0) {
        return S_FALSE;
    }
    if (header < 0) {
        return RPC_E_DISCONNECTED;
    }
    if (length > max_frame_size) {
        return RPC_E_INVALID_HEADER;
    }
    payload.resize(length);
    return length == 0 || read_exactly(fd, payload.data(), length) == 1 ? S_OK : RPC_E_INVALID_DATA;
}

bool peer_user(int fd, std::uint32_t& uid) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        size != sizeof credentials) {
        return false;
    }
    uid = credentials.uid;
    return true;
}

} // namespace knobset::rpc
