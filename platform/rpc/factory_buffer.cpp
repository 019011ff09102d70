// The proxy/stub factory. Its state lives in the server's static buffer, so that the
// server can tell from the buffer alone whether a client still holds the factory.
#include "proxy_files.h"

#include "platform/kernel.h"
#include "platform/rpcproxy.h"

namespace {

const ProxyFileInfo** files_of(CStdPSFactoryBuffer& factory) {
    return __atomic_load_n(&factory.pProxyFileList, __ATOMIC_ACQUIRE);
}

} // namespace

HRESULT STDMETHODCALLTYPE CStdPSFactoryBuffer::QueryInterface(REFIID riid, void** object) {
    if (!object) {
        return E_POINTER;
    }
    if (riid == IID_IUnknown || riid == IID_IPSFactoryBuffer) {
        AddRef();
        *object = static_cast<IPSFactoryBuffer*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CStdPSFactoryBuffer::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&RefCount));
}

// The buffer is the server's static object: the last release frees nothing.
ULONG STDMETHODCALLTYPE CStdPSFactoryBuffer::Release() {
    return static_cast<ULONG>(InterlockedDecrement(&RefCount));
}

// Proxies and stubs come from the interface's entry in the proxy files.
HRESULT STDMETHODCALLTYPE CStdPSFactoryBuffer::CreateProxy(IUnknown* outer, REFIID riid,
                                                           IRpcProxyBuffer** proxy, void** object) {
    if (!proxy || !object) {
        return E_POINTER;
    }
    *proxy = nullptr;
    *object = nullptr;
    const ProxyInterfaceInfo* entry = knobset::rpc::find_interface(files_of(*this), riid);
    if (!entry || !entry->pMarshaller) {
        return E_NOINTERFACE;
    }
    return entry->pMarshaller->createProxy(outer, this, proxy, object);
}

HRESULT STDMETHODCALLTYPE CStdPSFactoryBuffer::CreateStub(REFIID riid, IUnknown* server,
                                                          IRpcStubBuffer** stub) {
    if (!stub) {
        return E_POINTER;
    }
    *stub = nullptr;
    const ProxyInterfaceInfo* entry = knobset::rpc::find_interface(files_of(*this), riid);
    if (!entry || !entry->pMarshaller) {
        return E_NOINTERFACE;
    }
    return entry->pMarshaller->createStub(server, this, stub);
}

HRESULT RPC_ENTRY NdrDllGetClassObject(REFCLSID clsid, REFIID riid, void** object,
                                       const ProxyFileInfo** files, const CLSID* psclsid,
                                       CStdPSFactoryBuffer* factory) {
    if (!object) {
        return E_POINTER;
    }
    *object = nullptr;
    const CLSID* served = knobset::rpc::proxy_stub_class(files, psclsid);
    if (!factory || !served || clsid != *served) {
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    // Every caller hands in the same list; the store only has to be atomic.
    __atomic_store_n(&factory->pProxyFileList, files, __ATOMIC_RELEASE);
    return factory->QueryInterface(riid, object);
}

HRESULT RPC_ENTRY NdrDllCanUnloadNow(CStdPSFactoryBuffer* factory) {
    if (!factory) {
        return E_INVALIDARG;
    }
    return __atomic_load_n(&factory->RefCount, __ATOMIC_ACQUIRE) == 0 ? S_OK : S_FALSE;
}
