// Self-registration of the server: the AppID script, each class's script in object-map
// order, then the proxy/stub; and the reverse. Each runs whole, one at a time on the
// machine. A module path the proxy/stub registration would cut is refused with
// HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE) before anything is written.
#pragma once

#include "platform/types.h"

HRESULT RegisterKnobsetServer() noexcept;
HRESULT UnregisterKnobsetServer() noexcept;
