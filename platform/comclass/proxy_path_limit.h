// The longest module path that the system's proxy/stub registration writes whole: the
// Windows one keeps MAX_PATH characters and cuts the rest off, ours keeps any length.
#pragma once

#include "platform/types.h"

#include <cstddef>
#include <limits>

namespace comclass {

#ifdef _WIN32
inline constexpr std::size_t kLongestProxyStubModulePath = MAX_PATH;
#else
inline constexpr std::size_t kLongestProxyStubModulePath = std::numeric_limits<std::size_t>::max();
#endif

} // namespace comclass
