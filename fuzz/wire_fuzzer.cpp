// Bytes another process sends, as this process decodes them: a request handed to the
// stub of one of the server's interfaces (or IEnumVARIANT's), or a reply handed to the
// proxy of one of its methods. Input: the interface and a direction bit, the method's
// slot and a count for IEnumVARIANT's Next and Skip, then the bytes. Neither side may crash or
// leak; a proxy whose call fails leaves its [out] arguments empty.
#include "TrnKnobset.h"
#include "TrnKnobsetParams.h"
#include "TrnKnobsetSections.h"
#include "comclass/com_object.h"
#include "comclass/creator.h"
#include "knobset_module.h"
#include "platform/com_ptr.h"
#include "platform/unique_bstr.h"
#include "platform/unique_variant.h"
#include "platform_interfaces.h"
#include "proxy_stub.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace knobset;
using knobset::platform::ComPtr;
using knobset::platform::UniqueBstr;
using knobset::platform::UniqueVariant;

namespace {

void expect(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Counting only: the fuzzer's own objects live as long as the process.
template <class Interface>
class Fixed : public Interface {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || riid == uuidof<Interface>()) {
            *object = static_cast<Interface*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
};

// The proxy manager a proxy reports to: it answers nothing beyond IUnknown.
class Outer final : public Fixed<IUnknown> {};

// A channel that hands the stub's reply out, or the input as the reply to a proxy.
class Channel final : public Fixed<IRpcChannelBuffer> {
public:
    void answer_with(const std::uint8_t* data, std::size_t size) {
        reply_.assign(data, data + size);
    }
    const std::vector<BYTE>& written() const { return written_; }

    HRESULT STDMETHODCALLTYPE GetBuffer(RPCOLEMESSAGE* message, REFIID) override {
        written_.assign(message->cbBuffer, 0);
        message->Buffer = written_.data();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SendReceive(RPCOLEMESSAGE* message, ULONG*) override {
        message->Buffer = reply_.data();
        message->cbBuffer = static_cast<ULONG>(reply_.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE FreeBuffer(RPCOLEMESSAGE*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetDestCtx(DWORD* context, void** data) override {
        *context = MSHCTX_INPROC; // what the stub marshals can be given back here
        *data = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsConnected() override { return S_OK; }

private:
    std::vector<BYTE> written_;
    std::vector<BYTE> reply_;
};

struct Target {
    const IID* iid;
    ComPtr<IUnknown> object; // what its stub calls
};

// One object of every interface the stubs serve, made once.
std::array<Target, 7> make_targets() {
    ComPtr<comclass::ComObject<CTrnKnobsetParams>> params;
    ComPtr<comclass::ComObject<CTrnKnobsetSections>> sections;
    ComPtr<ITrnKnobset> knobset;
    ComPtr<ITrnKnobset_i> loader;
    expect(SUCCEEDED(comclass::MakeComObject(params)) &&
           SUCCEEDED(comclass::MakeComObject(sections)) &&
           SUCCEEDED(comclass::InstanceCreator<CTrnKnobset>::CreateInstance(
               nullptr, uuidof<ITrnKnobset>(), knobset.PutVoid())) &&
           SUCCEEDED(knobset->QueryInterface(uuidof<ITrnKnobset_i>(), loader.PutVoid())));
    params->AddParam(OLESTR("k"), OLESTR("v"));
    params->AddParam(OLESTR("n"), OLESTR("1"));
    sections->AddSection(OLESTR("s"), params.Get());
    UniqueVariant first;
    first->vt = VT_I4;
    first->lVal = 0;
    ComPtr<ITrnKnobsetSection> section;
    ComPtr<ITrnKnobsetParam> param;
    ComPtr<IUnknown> enumerator;
    expect(SUCCEEDED(sections->get_Item(first.Get(), section.Put())) &&
           SUCCEEDED(params->get_Item(first.Get(), param.Put())) &&
           SUCCEEDED(params->get__NewEnum(enumerator.Put())));
    return {{{&uuidof<ITrnKnobset_i>(), ComPtr<IUnknown>(loader.Get())},
             {&uuidof<ITrnKnobset>(), ComPtr<IUnknown>(knobset.Get())},
             {&uuidof<ITrnKnobsetSections>(),
              ComPtr<IUnknown>(static_cast<ITrnKnobsetSections*>(sections.Get()))},
             {&uuidof<ITrnKnobsetSection>(), ComPtr<IUnknown>(section.Get())},
             {&uuidof<ITrnKnobsetParams>(),
              ComPtr<IUnknown>(static_cast<ITrnKnobsetParams*>(params.Get()))},
             {&uuidof<ITrnKnobsetParam>(), ComPtr<IUnknown>(param.Get())},
             {&IID_IEnumVARIANT, enumerator}}};
}

ComPtr<IPSFactoryBuffer> factory_for(REFIID riid) {
    ComPtr<IPSFactoryBuffer> factory;
    if (riid == IID_IEnumVARIANT) {
        expect(SUCCEEDED(rpc::platform_factory(riid, factory.Put())));
    } else {
        expect(SUCCEEDED(ProxyStubGetClassObject(uuidof<ITrnKnobset_i>(), IID_IPSFactoryBuffer,
                                                 factory.PutVoid())));
    }
    return factory;
}

// Interfaces the stub marshalled into its reply hold references until their data is
// released: each starts with the runtime's header, found by its signature. Bytes that
// only look like one are refused by the release.
void release_marshalled(const std::vector<BYTE>& reply) {
    constexpr BYTE signature[] = {'K', 'H', 'S', 'M'};
    for (std::size_t at = 0; at + sizeof signature <= reply.size(); ++at) {
        if (std::memcmp(reply.data() + at, signature, sizeof signature) != 0) {
            continue;
        }
        ComPtr<IStream> stream;
        expect(SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put())));
        stream->Write(reply.data() + at, static_cast<ULONG>(reply.size() - at), nullptr);
        LARGE_INTEGER start{};
        stream->Seek(start, STREAM_SEEK_SET, nullptr);
        CoReleaseMarshalData(stream.Get());
    }
}

void serve(const Target& target, ULONG slot, const std::uint8_t* data, std::size_t size) {
    ComPtr<IRpcStubBuffer> stub;
    expect(SUCCEEDED(
        factory_for(*target.iid)->CreateStub(*target.iid, target.object.Get(), stub.Put())));
    Channel channel;
    std::vector<BYTE> request(data, data + size);
    RPCOLEMESSAGE message{};
    message.Buffer = request.data();
    message.cbBuffer = static_cast<ULONG>(request.size());
    message.iMethod = slot;
    if (SUCCEEDED(stub->Invoke(&message, &channel))) {
        release_marshalled(channel.written());
    }
    stub->Disconnect();
}

// An [out] interface or text after a call: set exactly when the call succeeded.
template <class Out>
void expect_out(HRESULT result, Out& out) {
    expect(SUCCEEDED(result) || !out);
}

template <class Collection, class Item>
void call_collection(Collection* collection, ULONG slot) {
    if (slot == 3) {
        LONG count = -1;
        const HRESULT result = collection->get_Count(&count);
        expect(SUCCEEDED(result) || count == 0);
    } else if (slot == 4) {
        ComPtr<IUnknown> enumerator;
        expect_out(collection->get__NewEnum(enumerator.Put()), enumerator);
    } else if (slot == 5) {
        UniqueVariant index;
        index->vt = VT_I4;
        index->lVal = 1;
        ComPtr<Item> item;
        expect_out(collection->get_Item(index.Get(), item.Put()), item);
    }
}

void call_enumerator(IEnumVARIANT* enumerator, ULONG slot, std::uint8_t asked) {
    if (slot == 3) {
        std::vector<UniqueVariant> elements(asked);
        ULONG fetched = ~0u;
        const HRESULT result =
            enumerator->Next(static_cast<ULONG>(elements.size()),
                             elements.empty() ? nullptr : elements[0].Address(), &fetched);
        expect(fetched <= elements.size());
        for (std::size_t i = SUCCEEDED(result) ? fetched : 0; i < elements.size(); ++i) {
            expect(elements[i]->vt == VT_EMPTY);
        }
    } else if (slot == 4) {
        enumerator->Skip(asked);
    } else if (slot == 5) {
        enumerator->Reset();
    } else if (slot == 6) {
        ComPtr<IEnumVARIANT> clone;
        expect_out(enumerator->Clone(clone.Put()), clone);
    }
}

void call(const Target& target, ULONG slot, std::uint8_t count, const std::uint8_t* data,
          std::size_t size) {
    // Declared before the proxy, which holds both until it goes.
    Outer outer;
    Channel channel;
    channel.answer_with(data, size);
    ComPtr<IRpcProxyBuffer> proxy;
    void* face = nullptr;
    if (FAILED(factory_for(*target.iid)->CreateProxy(&outer, *target.iid, proxy.Put(), &face))) {
        return;
    }
    expect(SUCCEEDED(proxy->Connect(&channel)));
    const IID& iid = *target.iid;
    if (iid == uuidof<ITrnKnobset_i>()) {
        static_cast<ITrnKnobset_i*>(face)->Initialize(nullptr);
    } else if (iid == uuidof<ITrnKnobset>()) {
        ComPtr<ITrnKnobsetSections> sections;
        expect_out(static_cast<ITrnKnobset*>(face)->get_Sections(sections.Put()), sections);
    } else if (iid == uuidof<ITrnKnobsetSections>()) {
        call_collection<ITrnKnobsetSections, ITrnKnobsetSection>(
            static_cast<ITrnKnobsetSections*>(face), slot);
    } else if (iid == uuidof<ITrnKnobsetSection>()) {
        auto* section = static_cast<ITrnKnobsetSection*>(face);
        if (slot == 3) {
            UniqueBstr name;
            expect_out(section->get_Name(name.Put()), name);
        } else {
            ComPtr<ITrnKnobsetParams> params;
            expect_out(section->get_Params(params.Put()), params);
        }
    } else if (iid == uuidof<ITrnKnobsetParams>()) {
        call_collection<ITrnKnobsetParams, ITrnKnobsetParam>(static_cast<ITrnKnobsetParams*>(face),
                                                             slot);
    } else if (iid == uuidof<ITrnKnobsetParam>()) {
        auto* param = static_cast<ITrnKnobsetParam*>(face);
        UniqueBstr text;
        expect_out(slot == 3 ? param->get_Key(text.Put()) : param->get_Value(text.Put()), text);
    } else {
        call_enumerator(static_cast<IEnumVARIANT*>(face), slot, count);
    }
    proxy->Disconnect();
}

} // namespace

// The objects need the server's module, as in the library: naming it here links it in.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return KnobsetModule().GetLockCount() >= 0 ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::array<Target, 7> targets = make_targets();
    if (size < 2) {
        return 0;
    }
    const Target& target = targets[(data[0] & 0x7F) % targets.size()];
    const ULONG slot = data[1] & 0x0F;
    if ((data[0] & 0x80) != 0) {
        serve(target, slot, data + 2, size - 2);
    } else {
        call(target, slot, static_cast<std::uint8_t>(data[1] >> 4), data + 2, size - 2);
    }
    return 0;
}
