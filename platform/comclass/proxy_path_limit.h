// The longest module path that the system's proxy/stub registration writes whole. The
// Windows one reads the path into MAX_PATH characters, its terminating NUL included:
// a longer path is cut, one of exactly MAX_PATH characters is left unterminated and
// written with whatever follows it. Ours keeps any length.
#pragma once

#include "platform/types.h"

#include <cstddef>
#include <limits>

namespace comclass {

#ifdef _WIN32
inline constexpr std::size_t kLongestProxyStubModulePath = MAX_PATH - 1;
#else
inline constexpr std::size_t kLongestProxyStubModulePath = std::numeric_limits<std::size_t>::max();
#endif

} // namespace comclass
