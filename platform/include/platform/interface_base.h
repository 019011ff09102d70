// Which interface each interface extends, for the QueryInterface of the platform's own
// COM objects. An interface that does not extend IUnknown directly is specialised right
// beside its declaration, so that every object built on it, in any library, sees the
// same answer.
#pragma once

#include "platform/unknown.h"

namespace knobset::platform {

// What a specialisation derives from: template <> struct InterfaceBase<I> : Extends<B> {};
template <class Base>
struct Extends {
    using type = Base;
};

template <class Interface>
struct InterfaceBase : Extends<IUnknown> {};

} // namespace knobset::platform
