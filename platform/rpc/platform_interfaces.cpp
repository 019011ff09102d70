// The platform's own proxies and stubs: IUnknown (no methods beyond the three, which
// the proxy manager answers) and IEnumVARIANT, whose Next hands out an array.
#include "platform_interfaces.h"

#include "platform/out_of_memory.h"
#include "platform/proxy_stub_templates.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace knobset::rpc {

// Elements fetched by one request; longer requests are split by the proxy.
inline constexpr ULONG elements_per_request = 256;

// Next(count, elements, fetched): elements[0, *fetched) are filled.
template <>
struct MethodTraits<&IEnumVARIANT::Next> {
    using Interface = IEnumVARIANT;

    template <class Face>
    static HRESULT STDMETHODCALLTYPE proxy(Face* face, ULONG count, VARIANT* elements,
                                           ULONG* fetched) {
        if (fetched) {
            *fetched = 0;
        }
        ULONG done = 0;
        const HRESULT result = platform::ResultOrOutOfMemory([&] {
            HRESULT step = S_OK;
            do {
                const ULONG asked = std::min(count - done, elements_per_request);
                step = next_once(face->owner->channel(), asked,
                                 elements ? elements + done : nullptr, fetched != nullptr, done);
            } while (step == S_OK && done < count);
            return step;
        });
        if (FAILED(result)) {
            for (ULONG i = 0; i < done; ++i) {
                VariantClear(&elements[i]);
            }
            done = 0;
        }
        if (fetched) {
            *fetched = done;
        }
        return SUCCEEDED(result) && done < count ? S_FALSE : result;
    }

    static HRESULT stub(IEnumVARIANT* object, Reader& request, Writer& reply,
                        IRpcChannelBuffer* channel) {
        ULONG asked = 0;
        BYTE withElements = 0;
        BYTE withFetched = 0;
        if (!request.value(asked) || !request.value(withElements) || !request.value(withFetched) ||
            !request.at_end() || asked > elements_per_request) {
            return RPC_E_INVALID_DATA;
        }
        struct Elements {
            std::vector<VARIANT> items;
            ~Elements() {
                for (VARIANT& item : items) {
                    VariantClear(&item);
                }
            }
        } storage;
        storage.items.resize(withElements ? asked : 0);
        ULONG got = 0;
        const HRESULT result = object->Next(asked, withElements ? storage.items.data() : nullptr,
                                            withFetched ? &got : nullptr);
        if (!withFetched && SUCCEEDED(result) && result == S_OK) {
            got = asked;
        }
        reply.value(result);
        if (FAILED(result)) {
            return S_OK;
        }
        got = std::min(got, static_cast<ULONG>(storage.items.size()));
        reply.value(got);
        for (ULONG i = 0; i < got; ++i) {
            if (HRESULT written = write_variant(reply, storage.items[i], channel);
                FAILED(written)) {
                reply.clear();
                reply.value(written);
                return S_OK;
            }
        }
        return S_OK;
    }

private:
    // One request; S_OK when all asked came, S_FALSE at the end, else the failure.
    static HRESULT next_once(IRpcChannelBuffer* channel, ULONG asked, VARIANT* elements,
                             bool withFetched, ULONG& done) {
        Writer request;
        request.value(asked);
        request.value(static_cast<BYTE>(elements != nullptr));
        request.value(static_cast<BYTE>(withFetched));
        ProxyCall call(channel, IID_IEnumVARIANT, static_cast<ULONG>(slot_of(&IEnumVARIANT::Next)));
        if (HRESULT result = call.send_receive(request); FAILED(result)) {
            return result;
        }
        Reader reply = call.reply();
        HRESULT answered = S_OK;
        ULONG got = 0;
        if (!reply.value(answered)) {
            return RPC_E_INVALID_DATA;
        }
        if (FAILED(answered)) {
            return answered;
        }
        if (!reply.value(got) || got > asked || (got > 0 && !elements)) {
            return RPC_E_INVALID_DATA;
        }
        for (ULONG i = 0; i < got; ++i) {
            if (HRESULT result = read_variant(reply, elements[i]); FAILED(result)) {
                for (ULONG j = 0; j < i; ++j) {
                    VariantClear(&elements[j]);
                }
                return RPC_E_INVALID_DATA;
            }
        }
        if (!reply.at_end()) {
            for (ULONG j = 0; j < got; ++j) {
                VariantClear(&elements[j]);
            }
            return RPC_E_INVALID_DATA;
        }
        done += got;
        return got < asked ? S_FALSE : answered;
    }
};

namespace {

using UnknownMarshalling = InterfaceMarshalling<IUnknown>;
using EnumMarshalling = InterfaceMarshalling<IEnumVARIANT, &IEnumVARIANT::Next, &IEnumVARIANT::Skip,
                                             &IEnumVARIANT::Reset, &IEnumVARIANT::Clone>;

// Sorted by the bytes of the IIDs.
constexpr ProxyInterfaceInfo platform_interfaces[] = {
    {&IID_IUnknown, "IUnknown", UnknownMarshalling::method_count, &UnknownMarshalling::marshaller},
    {&IID_IEnumVARIANT, "IEnumVARIANT", EnumMarshalling::method_count,
     &EnumMarshalling::marshaller},
};
constexpr ProxyFileInfo platform_file{platform_interfaces, std::size(platform_interfaces)};
const ProxyFileInfo* platform_files[] = {&platform_file, nullptr};

} // namespace

HRESULT platform_factory(REFIID riid, IPSFactoryBuffer** factory) {
    static CStdPSFactoryBuffer buffer;
    *factory = nullptr;
    ULONG index = 0;
    if (!NdrProxyLookupInterface(&platform_file, riid, &index)) {
        return E_NOINTERFACE;
    }
    return NdrDllGetClassObject(*platform_interfaces[0].piid, IID_IPSFactoryBuffer,
                                reinterpret_cast<void**>(factory), platform_files,
                                platform_interfaces[0].piid, &buffer);
}

bool platform_interfaces_complete() {
    return UnknownMarshalling::complete() && EnumMarshalling::complete();
}

} // namespace knobset::rpc
