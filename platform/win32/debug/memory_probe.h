// Tells whether memory can be read without touching it, so a bad pointer causes no fault.
#pragma once

#include <cstddef>

namespace knobset::win32 {

// Through process_vm_readv on this process: 1 readable, 0 not, -1 when the kernel refuses
// the call itself (a sandbox that forbids it).
int probe_with_vm_read(const void* address, std::size_t size);
// Through write() into a pipe, which reports EFAULT for an unreadable source.
bool probe_with_pipe(const void* address, std::size_t size);

} // namespace knobset::win32
