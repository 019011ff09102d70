#include "memory_probe.h"

#include "platform/debug.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

namespace knobset::win32 {
namespace {

// A page is readable as a whole, so one byte per page covered tells the answer.
constexpr std::size_t probes_per_call = 256;

std::uintptr_t page_size() {
    static const auto size = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

// Calls visit(address) for the first byte and the first byte of every later page, in
// batches of at most probes_per_call; stops at the first false.
template <class Visit>
bool for_each_page(const void* address, std::size_t size, Visit visit) {
    const auto first = reinterpret_cast<std::uintptr_t>(address);
    const std::uintptr_t last = first + (size - 1);
    if (last < first) {
        return false;
    }
    std::uintptr_t at = first;
    for (;;) {
        if (!visit(at)) {
            return false;
        }
        const std::uintptr_t next = (at & ~(page_size() - 1)) + page_size();
        if (next == 0 || next > last) {
            return true;
        }
        at = next;
    }
}

} // namespace

int probe_with_vm_read(const void* address, std::size_t size) {
    char sink[probes_per_call];
    iovec local{sink, sizeof sink};
    iovec remote[probes_per_call];
    std::size_t pending = 0;
    int answer = 1;
    const auto flush = [&] {
        if (pending == 0) {
            return true;
        }
        local.iov_len = pending;
        const ssize_t got = ::process_vm_readv(::getpid(), &local, 1, remote, pending, 0);
        if (got < 0 && (errno == ENOSYS || errno == EPERM)) {
            answer = -1;
        } else if (got != static_cast<ssize_t>(pending)) {
            answer = 0;
        }
        pending = 0;
        return answer == 1;
    };
    const bool all = for_each_page(address, size, [&](std::uintptr_t at) {
        remote[pending++] = iovec{reinterpret_cast<void*>(at), 1};
        return pending < probes_per_call || flush();
    });
    if (!all) {
        return answer == -1 ? -1 : 0;
    }
    flush();
    return answer;
}

bool probe_with_pipe(const void* address, std::size_t size) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    const bool readable = for_each_page(address, size, [&](std::uintptr_t at) {
        char byte;
        return ::write(ends[1], reinterpret_cast<const void*>(at), 1) == 1 &&
               ::read(ends[0], &byte, 1) == 1;
    });
    ::close(ends[0]);
    ::close(ends[1]);
    return readable;
}

} // namespace knobset::win32

extern "C" BOOL WINAPI IsBadReadPtr(const void* address, UINT_PTR size) {
    if (size == 0) {
        return FALSE;
    }
    if (address == nullptr) {
        return TRUE;
    }
    const int answer = knobset::win32::probe_with_vm_read(address, size);
    const bool readable =
        answer == -1 ? knobset::win32::probe_with_pipe(address, size) : answer == 1;
    return readable ? FALSE : TRUE;
}
