// The server's interfaces for the platform's proxy/stub runtime. Each interface's
// proxy and stub are built from its methods' member pointers in the interface header
// that widl writes from Knobset.idl, so a change there changes them too. The table lists
// the interfaces sorted by the bytes of their IIDs, the order the runtime's binary search
// expects; a test keeps it in step with the interface definitions.
#include "proxy_stub.h"

#include "Knobset.h"
#include "platform/proxy_stub_templates.h"
#include "platform/rpcproxy.h"

#include <iterator>

namespace {

using knobset::rpc::InterfaceMarshalling;

using KnobsetInit = InterfaceMarshalling<ITrnKnobset_i, &ITrnKnobset_i::Initialize>;
using Knobset = InterfaceMarshalling<ITrnKnobset, &ITrnKnobset::get_Sections>;
using Sections =
    InterfaceMarshalling<ITrnKnobsetSections, &ITrnKnobsetSections::get_Count,
                         &ITrnKnobsetSections::get__NewEnum, &ITrnKnobsetSections::get_Item>;
using Section = InterfaceMarshalling<ITrnKnobsetSection, &ITrnKnobsetSection::get_Name,
                                     &ITrnKnobsetSection::get_Params>;
using Params = InterfaceMarshalling<ITrnKnobsetParams, &ITrnKnobsetParams::get_Count,
                                    &ITrnKnobsetParams::get__NewEnum, &ITrnKnobsetParams::get_Item>;
using Param = InterfaceMarshalling<ITrnKnobsetParam, &ITrnKnobsetParam::get_Key,
                                   &ITrnKnobsetParam::get_Value>;

template <class Marshalling>
constexpr ProxyInterfaceInfo entry(const IID& iid, const char* name) {
    return {&iid, name, Marshalling::method_count, &Marshalling::marshaller};
}

constexpr ProxyInterfaceInfo kInterfaces[] = {
    entry<KnobsetInit>(uuidof<ITrnKnobset_i>(), "ITrnKnobset_i"),
    entry<Section>(uuidof<ITrnKnobsetSection>(), "ITrnKnobsetSection"),
    entry<Params>(uuidof<ITrnKnobsetParams>(), "ITrnKnobsetParams"),
    entry<Sections>(uuidof<ITrnKnobsetSections>(), "ITrnKnobsetSections"),
    entry<Knobset>(uuidof<ITrnKnobset>(), "ITrnKnobset"),
    entry<Param>(uuidof<ITrnKnobsetParam>(), "ITrnKnobsetParam"),
};

constexpr ProxyFileInfo kKnobsetProxyFile{kInterfaces, std::size(kInterfaces)};

const ProxyFileInfo* kProxyFiles[] = {&kKnobsetProxyFile, nullptr};

// The proxy/stub class is the first interface's IID.
const CLSID* const kProxyClsid = kInterfaces[0].piid;

CStdPSFactoryBuffer g_factory;

} // namespace

extern "C" {

HRESULT ProxyStubGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    return NdrDllGetClassObject(clsid, riid, object, kProxyFiles, kProxyClsid, &g_factory);
}

HRESULT ProxyStubCanUnloadNow() {
    return NdrDllCanUnloadNow(&g_factory);
}

HRESULT ProxyStubRegister(HMODULE module) {
    return NdrDllRegisterProxy(module, kProxyFiles, kProxyClsid);
}

HRESULT ProxyStubUnregister(HMODULE module) {
    return NdrDllUnregisterProxy(module, kProxyFiles, kProxyClsid);
}

BOOL ProxyStubFindInterface(REFIID riid, ULONG* index) {
    return NdrProxyLookupInterface(&kKnobsetProxyFile, riid, index);
}

} // extern "C"
