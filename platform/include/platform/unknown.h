// IUnknown, IClassFactory and the one way to name an interface's IID on both targets:
// uuidof<I>(). (__uuidof is a compiler extension that only the Windows compiler has.)
#pragma once

#include "platform/types.h"

#include <cstring>

#ifdef _WIN32

#include <unknwn.h>

template <class Interface>
const IID& uuidof() {
    return __uuidof(Interface);
}

#else

// InterfaceId<I>::value is the IID of interface I. Each interface declares its
// specialisation right after the interface.
template <class Interface>
struct InterfaceId;

template <class Interface>
constexpr const IID& uuidof() {
    return InterfaceId<Interface>::value;
}

// The spelling the interface compiler uses in the headers it writes.
#define __CRT_UUID_DECL(type, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)                           \
    template <>                                                                                    \
    struct InterfaceId<type> {                                                                     \
        static constexpr IID value{l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}};                   \
    };

#define interface struct

struct IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;

    template <class Interface>
    HRESULT QueryInterface(Interface** object) {
        return QueryInterface(uuidof<Interface>(), reinterpret_cast<void**>(object));
    }

protected:
    ~IUnknown() = default;
};
using LPUNKNOWN = IUnknown*;
__CRT_UUID_DECL(IUnknown, 0x00000000, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                0x46)

struct IClassFactory : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid,
                                                     void** object) = 0;
    virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};
__CRT_UUID_DECL(IClassFactory, 0x00000001, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                0x46)

inline constexpr const IID& IID_IUnknown = uuidof<IUnknown>();
inline constexpr const IID& IID_IClassFactory = uuidof<IClassFactory>();

#endif // _WIN32

// Byte order of identifiers, for ordered containers and sorted tables.
struct GuidLess {
    bool operator()(const GUID& a, const GUID& b) const {
        return std::memcmp(&a, &b, sizeof a) < 0;
    }
};
