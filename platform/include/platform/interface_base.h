// Which interface each interface extends, for the QueryInterface of the platform's own
// COM objects. An interface that does not extend IUnknown directly is specialised right
// beside its declaration, so that every object built on it, in any library, sees the
// same answer.
#pragma once

#include "platform/unknown.h"

namespace knobset::platform {

template <class Interface>
struct InterfaceBase {
    using type = IUnknown;
};

} // namespace knobset::platform
