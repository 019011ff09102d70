// The proxy/stub factory of the interfaces the platform itself marshals.
#pragma once

#include "platform/rpcproxy.h"

namespace knobset::rpc {

// The factory for riid when it is IUnknown or IEnumVARIANT; E_NOINTERFACE otherwise.
HRESULT platform_factory(REFIID riid, IPSFactoryBuffer** factory);

// Every slot of their proxies and stubs is filled.
bool platform_interfaces_complete();

} // namespace knobset::rpc
