// The proxy/stub runtime's entry points, with which a server that carries the
// proxies and stubs of its own interfaces hands them out and registers them.
// On Windows they are rpcrt4's; on Linux they live in libknobset-rpc.so.
#pragma once

#include "platform/com.h"
#include "platform/types.h"
#include "platform/unknown.h"

#ifdef _WIN32

// The system's <rpcproxy.h> does not compile as C++; the C glue that widl writes
// includes it. C++ sees only the entry points, with the tables left opaque.
struct tagProxyFileInfo;
using ProxyFileInfo = tagProxyFileInfo;
struct tagCStdPSFactoryBuffer;
using CStdPSFactoryBuffer = tagCStdPSFactoryBuffer;

#else

#define RPC_ENTRY

using RPCOLEDATAREP = ULONG;

struct RPCOLEMESSAGE {
    void* reserved1;
    RPCOLEDATAREP dataRepresentation;
    void* Buffer;
    ULONG cbBuffer;
    ULONG iMethod;
    void* reserved2[5];
    ULONG rpcFlags;
};

struct IRpcChannelBuffer : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetBuffer(RPCOLEMESSAGE* message, REFIID riid) = 0;
    virtual HRESULT STDMETHODCALLTYPE SendReceive(RPCOLEMESSAGE* message, ULONG* status) = 0;
    virtual HRESULT STDMETHODCALLTYPE FreeBuffer(RPCOLEMESSAGE* message) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDestCtx(DWORD* destContext, void** destContextData) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsConnected() = 0;

protected:
    ~IRpcChannelBuffer() = default;
};
__CRT_UUID_DECL(IRpcChannelBuffer, 0xD5F56B60, 0x593B, 0x101A, 0xB5, 0x69, 0x08, 0x00, 0x2B, 0x2D,
                0xBF, 0x7A)

struct IRpcProxyBuffer : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Connect(IRpcChannelBuffer* channel) = 0;
    virtual void STDMETHODCALLTYPE Disconnect() = 0;

protected:
    ~IRpcProxyBuffer() = default;
};
__CRT_UUID_DECL(IRpcProxyBuffer, 0xD5F56A34, 0x593B, 0x101A, 0xB5, 0x69, 0x08, 0x00, 0x2B, 0x2D,
                0xBF, 0x7A)

struct IRpcStubBuffer : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Connect(IUnknown* server) = 0;
    virtual void STDMETHODCALLTYPE Disconnect() = 0;
    virtual HRESULT STDMETHODCALLTYPE Invoke(RPCOLEMESSAGE* message,
                                             IRpcChannelBuffer* channel) = 0;
    virtual IRpcStubBuffer* STDMETHODCALLTYPE IsIIDSupported(REFIID riid) = 0;
    virtual ULONG STDMETHODCALLTYPE CountRefs() = 0;
    virtual HRESULT STDMETHODCALLTYPE DebugServerQueryInterface(void** object) = 0;
    virtual void STDMETHODCALLTYPE DebugServerRelease(void* object) = 0;

protected:
    ~IRpcStubBuffer() = default;
};
__CRT_UUID_DECL(IRpcStubBuffer, 0xD5F56AFC, 0x593B, 0x101A, 0xB5, 0x69, 0x08, 0x00, 0x2B, 0x2D,
                0xBF, 0x7A)

struct IPSFactoryBuffer : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateProxy(IUnknown* outer, REFIID riid,
                                                  IRpcProxyBuffer** proxy, void** object) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateStub(REFIID riid, IUnknown* server,
                                                 IRpcStubBuffer** stub) = 0;

protected:
    ~IPSFactoryBuffer() = default;
};
__CRT_UUID_DECL(IPSFactoryBuffer, 0xD5F569D0, 0x593B, 0x101A, 0xB5, 0x69, 0x08, 0x00, 0x2B, 0x2D,
                0xBF, 0x7A)

inline constexpr const IID& IID_IRpcChannelBuffer = uuidof<IRpcChannelBuffer>();
inline constexpr const IID& IID_IRpcProxyBuffer = uuidof<IRpcProxyBuffer>();
inline constexpr const IID& IID_IRpcStubBuffer = uuidof<IRpcStubBuffer>();
inline constexpr const IID& IID_IPSFactoryBuffer = uuidof<IPSFactoryBuffer>();

// How the runtime builds one interface's proxy (aggregated into outer, the proxy
// manager) and its stub; platform/proxy_stub_templates.h builds both from the methods.
struct ProxyStubMarshaller {
    using CreateProxy = HRESULT (*)(IUnknown* outer, IPSFactoryBuffer* factory,
                                    IRpcProxyBuffer** proxy, void** object);
    using CreateStub = HRESULT (*)(IUnknown* server, IPSFactoryBuffer* factory,
                                   IRpcStubBuffer** stub);
    CreateProxy createProxy;
    CreateStub createStub;
};

// One interface of a proxy file.
struct ProxyInterfaceInfo {
    const IID* piid;
    const char* pName; // the name the interface is registered under
    ULONG cMethods;    // IUnknown's three included
    const ProxyStubMarshaller* pMarshaller;
};

// What one proxy file carries: its interfaces, sorted by the bytes of their IIDs.
struct ProxyFileInfo {
    const ProxyInterfaceInfo* pInterfaces;
    USHORT TableSize;
};

// The proxy/stub factory's state, owned statically by the server (zero-initialised);
// the runtime fills it on the first request and counts its references in it.
struct CStdPSFactoryBuffer : IPSFactoryBuffer {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE CreateProxy(IUnknown* outer, REFIID riid, IRpcProxyBuffer** proxy,
                                          void** object) override;
    HRESULT STDMETHODCALLTYPE CreateStub(REFIID riid, IUnknown* server,
                                         IRpcStubBuffer** stub) override;

    LONG RefCount = 0;
    const ProxyFileInfo** pProxyFileList = nullptr;
};

extern "C" {

// Finds riid in the file's sorted table by binary search; on success *index is its
// position there.
BOOL RPC_ENTRY NdrProxyLookupInterface(const ProxyFileInfo* file, REFIID riid, ULONG* index);

} // extern "C"

#endif // _WIN32

// files is a null-terminated list. A null psclsid stands for the IID of the first
// interface of the first file.
extern "C" {

HRESULT RPC_ENTRY NdrDllGetClassObject(REFCLSID clsid, REFIID riid, void** object,
                                       const ProxyFileInfo** files, const CLSID* psclsid,
                                       CStdPSFactoryBuffer* factory);
HRESULT RPC_ENTRY NdrDllCanUnloadNow(CStdPSFactoryBuffer* factory);
HRESULT RPC_ENTRY NdrDllRegisterProxy(HMODULE module, const ProxyFileInfo** files,
                                      const CLSID* psclsid);
HRESULT RPC_ENTRY NdrDllUnregisterProxy(HMODULE module, const ProxyFileInfo** files,
                                        const CLSID* psclsid);

} // extern "C"
