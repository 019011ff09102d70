// Proxies and stubs built from member pointers, joined by a channel that hands each
// request straight to the stub: what the arguments become on the other side, what a
// failing call leaves in its out-pointers, and what a stub refuses.
#include "platform/proxy_stub_templates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct ISample : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Name(BSTR* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE Add(LONG value, LONG* sum) = 0;
    virtual HRESULT STDMETHODCALLTYPE TypeOf(VARIANT value, LONG* type) = 0;

protected:
    ~ISample() = default;
};
__CRT_UUID_DECL(ISample, 0x6A1F3C2E, 0x1B2D, 0x4E5F, 0x9A, 0x8B, 0x7C, 0x6D, 0x5E, 0x4F, 0x3A, 0x2B)

namespace {

using knobset::rpc::InterfaceMarshalling;

using Sample = InterfaceMarshalling<ISample, &ISample::TypeOf, &ISample::Name, &ISample::Add>;
using Missing = InterfaceMarshalling<ISample, &ISample::Name, &ISample::Add>;
using Twice = InterfaceMarshalling<ISample, &ISample::Name, &ISample::Add, &ISample::Add>;

// Counting that never frees: the objects live on the test's stack.
template <class Interface>
struct StackObject : Interface {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || riid == uuidof<Interface>()) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    ULONG references = 0;
};

struct SampleObject : StackObject<ISample> {
    HRESULT STDMETHODCALLTYPE Name(BSTR* name) override {
        *name = SysAllocString(u"sample");
        return S_OK;
    }
    // A failure that leaves the out-pointer as it found it.
    HRESULT STDMETHODCALLTYPE Add(LONG value, LONG* sum) override {
        if (value < 0) {
            return E_INVALIDARG;
        }
        *sum = value + 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE TypeOf(VARIANT value, LONG* type) override {
        *type = value.vt;
        return value.vt == VT_BSTR && SysStringLen(value.bstrVal) == 3 ? S_OK : S_FALSE;
    }
};

// Hands every request to the stub and its reply back; counts the calls.
class Loopback : public StackObject<IRpcChannelBuffer> {
public:
    explicit Loopback(IRpcStubBuffer* stub) : stub_(stub) {}

    HRESULT STDMETHODCALLTYPE GetBuffer(RPCOLEMESSAGE* message, REFIID) override {
        std::vector<BYTE>& storage = serving_ ? reply_ : request_;
        storage.assign(message->cbBuffer, 0);
        message->Buffer = storage.data();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SendReceive(RPCOLEMESSAGE* message, ULONG*) override {
        ++calls;
        RPCOLEMESSAGE served{};
        served.Buffer = request_.data();
        served.cbBuffer = static_cast<ULONG>(request_.size());
        served.iMethod = message->iMethod;
        serving_ = true;
        const HRESULT result = stub_->Invoke(&served, this);
        serving_ = false;
        message->Buffer = reply_.data();
        message->cbBuffer = static_cast<ULONG>(reply_.size());
        return result;
    }
    HRESULT STDMETHODCALLTYPE FreeBuffer(RPCOLEMESSAGE*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetDestCtx(DWORD* context, void** data) override {
        *context = MSHCTX_LOCAL;
        *data = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsConnected() override { return S_OK; }

    int calls = 0;

private:
    IRpcStubBuffer* stub_;
    bool serving_ = false;
    std::vector<BYTE> request_;
    std::vector<BYTE> reply_;
};

struct Outer : StackObject<IUnknown> {};
struct Factory : StackObject<IPSFactoryBuffer> {
    HRESULT STDMETHODCALLTYPE CreateProxy(IUnknown*, REFIID, IRpcProxyBuffer**, void**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateStub(REFIID, IUnknown*, IRpcStubBuffer**) override {
        return E_NOTIMPL;
    }
};

class ProxyStubTemplates : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Sample::marshaller.createStub(&object_, &factory_, &stub_), S_OK);
        loopback_ = std::make_unique<Loopback>(stub_);
        void* face = nullptr;
        ASSERT_EQ(Sample::marshaller.createProxy(&outer_, &factory_, &proxy_, &face), S_OK);
        sample_ = static_cast<ISample*>(face);
        ASSERT_EQ(proxy_->Connect(loopback_.get()), S_OK);
    }
    void TearDown() override {
        sample_->Release();
        proxy_->Disconnect();
        proxy_->Release();
        stub_->Release();
        EXPECT_EQ(outer_.references, 0u);
        EXPECT_EQ(factory_.references, 0u); // given back by proxy and stub
        EXPECT_EQ(object_.references, 0u);
    }

    SampleObject object_;
    Outer outer_;
    Factory factory_;
    IRpcStubBuffer* stub_ = nullptr;
    IRpcProxyBuffer* proxy_ = nullptr;
    std::unique_ptr<Loopback> loopback_;
    ISample* sample_ = nullptr;
};

TEST(ProxyStubTables, EverySlotNeedsExactlyOneMethodInAnyOrder) {
    EXPECT_TRUE(Sample::complete());
    EXPECT_EQ(Sample::method_count, 6u);
    EXPECT_FALSE(Missing::complete());
    EXPECT_FALSE(Twice::complete());
    Outer outer;
    Factory factory;
    IRpcProxyBuffer* proxy = nullptr;
    void* face = &face;
    EXPECT_EQ(Missing::marshaller.createProxy(&outer, &factory, &proxy, &face), E_UNEXPECTED);
    EXPECT_EQ(face, nullptr);
    IRpcStubBuffer* stub = nullptr;
    EXPECT_EQ(Twice::marshaller.createStub(nullptr, &factory, &stub), E_UNEXPECTED);
    EXPECT_EQ(stub, nullptr);
}

TEST_F(ProxyStubTemplates, ArgumentsArriveAndResultsReturn) {
    BSTR name = nullptr;
    ASSERT_EQ(sample_->Name(&name), S_OK);
    EXPECT_EQ(std::u16string(name), u"sample");
    SysFreeString(name);
    LONG sum = 0;
    EXPECT_EQ(sample_->Add(41, &sum), S_OK);
    EXPECT_EQ(sum, 42);
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(u"abc");
    LONG type = 0;
    EXPECT_EQ(sample_->TypeOf(text, &type), S_OK);
    EXPECT_EQ(type, VT_BSTR);
    VariantClear(&text);
    EXPECT_EQ(loopback_->calls, 3);
}

TEST_F(ProxyStubTemplates, FailedCallsLeaveZeroAndNullOutPointersAreRefusedLocally) {
    LONG sum = 12345;
    EXPECT_EQ(sample_->Add(-1, &sum), E_INVALIDARG);
    EXPECT_EQ(sum, 0);
    EXPECT_EQ(sample_->Add(1, nullptr), E_POINTER);
    VARIANT array;
    VariantInit(&array);
    array.vt = VT_ARRAY | VT_I4;
    LONG type = 7;
    EXPECT_EQ(sample_->TypeOf(array, &type), DISP_E_BADVARTYPE);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(loopback_->calls, 1);
}

TEST_F(ProxyStubTemplates, StubsRefuseRequestsNoProxyWrites) {
    struct Case {
        const char* what;
        ULONG method;
        std::vector<BYTE> request;
        HRESULT expected;
    };
    const Case cases[] = {
        {"argument cut short", 4, {1, 2}, RPC_E_INVALID_DATA},
        {"bytes beyond the arguments", 3, {1}, RPC_E_INVALID_DATA},
        {"unknown VARIANT type", 5, {0x24, 0x00}, RPC_E_INVALID_DATA},
        {"method past the interface", 6, {}, RPC_E_INVALIDMETHOD},
        {"IUnknown's slot", 0, {}, RPC_E_INVALIDMETHOD},
    };
    for (const Case& each : cases) {
        std::vector<BYTE> request = each.request;
        RPCOLEMESSAGE message{};
        message.Buffer = request.data();
        message.cbBuffer = static_cast<ULONG>(request.size());
        message.iMethod = each.method;
        EXPECT_EQ(stub_->Invoke(&message, loopback_.get()), each.expected) << each.what;
    }
}

} // namespace
