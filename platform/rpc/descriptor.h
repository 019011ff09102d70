// An owned file descriptor.
#pragma once

#include "platform/unique_holder.h"

#include <unistd.h>

namespace knobset::rpc {

struct DescriptorPolicy {
    using Value = int;
    static constexpr Value Empty() noexcept { return -1; }
    static constexpr bool Holds(Value fd) noexcept { return fd >= 0; }
    static void Close(Value fd) noexcept { ::close(fd); }
};

using Descriptor = platform::UniqueHolder<DescriptorPolicy>;

} // namespace knobset::rpc
