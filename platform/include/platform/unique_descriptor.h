// POSIX file descriptors closed when the holder goes: the Linux side's sockets, pipes
// and folders.
#pragma once

#include "platform/unique_holder.h"

#include <unistd.h>

namespace knobset::platform {

struct DescriptorPolicy {
    using Value = int;
    static constexpr Value Empty() noexcept { return -1; }
    static constexpr bool Holds(Value fd) noexcept { return fd >= 0; }
    static void Close(Value fd) noexcept { ::close(fd); }
};

using UniqueDescriptor = UniqueHolder<DescriptorPolicy>;

} // namespace knobset::platform
