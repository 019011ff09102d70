// The proxy/stub factory of an interface: the platform's for its own interfaces, else
// the class that HKCR\Interface\{IID}\ProxyStubClsid32 names, loaded through activation.
#pragma once

#include "platform/rpcproxy.h"

namespace knobset::rpc {

// E_NOINTERFACE when the interface has no registered proxy/stub.
HRESULT find_factory(REFIID riid, IPSFactoryBuffer** factory);

} // namespace knobset::rpc
