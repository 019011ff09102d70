// The proxy/stub factory that NdrDllGetClassObject hands out, with its references
// counted in the server's static buffer.
#include "proxy_files_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace knobset::test;

const ProxyFileInfo* sample_files[] = {&sample_file, nullptr};
const CLSID proxy_class = IID_First;

class FactoryTest : public ::testing::Test {
protected:
    HRESULT get(REFCLSID clsid, REFIID riid, void** object, const CLSID* psclsid = &proxy_class) {
        return NdrDllGetClassObject(clsid, riid, object, sample_files, psclsid, &buffer_);
    }

    CStdPSFactoryBuffer buffer_; // as the server keeps it: zero-initialised
};

TEST_F(FactoryTest, HandsOutTheFactoryOnlyForTheProxyStubClass) {
    void* object = &object;
    EXPECT_EQ(get(IID_Second, IID_IPSFactoryBuffer, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(get(IID_Foreign, IID_IUnknown, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(buffer_.RefCount, 0);

    IPSFactoryBuffer* factory = nullptr;
    ASSERT_EQ(get(proxy_class, IID_IPSFactoryBuffer, reinterpret_cast<void**>(&factory)), S_OK);
    EXPECT_EQ(factory, static_cast<IPSFactoryBuffer*>(&buffer_));
    IUnknown* unknown = nullptr;
    ASSERT_EQ(get(proxy_class, IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(unknown, static_cast<IUnknown*>(factory));
    EXPECT_EQ(buffer_.RefCount, 2);
    unknown->Release();
    factory->Release();
}

TEST_F(FactoryTest, WithoutAClassIdServesTheFirstInterfacesId) {
    IPSFactoryBuffer* factory = nullptr;
    void* object = &object;
    EXPECT_EQ(get(IID_Second, IID_IPSFactoryBuffer, &object, nullptr), CLASS_E_CLASSNOTAVAILABLE);
    ASSERT_EQ(get(IID_First, IID_IPSFactoryBuffer, reinterpret_cast<void**>(&factory), nullptr),
              S_OK);
    factory->Release();
}

TEST_F(FactoryTest, CanUnloadOnlyWhenNoReferenceIsOutstanding) {
    EXPECT_EQ(NdrDllCanUnloadNow(&buffer_), S_OK);
    IPSFactoryBuffer* factory = nullptr;
    ASSERT_EQ(get(proxy_class, IID_IPSFactoryBuffer, reinterpret_cast<void**>(&factory)), S_OK);
    EXPECT_EQ(NdrDllCanUnloadNow(&buffer_), S_FALSE);
    factory->AddRef();
    factory->Release();
    EXPECT_EQ(NdrDllCanUnloadNow(&buffer_), S_FALSE);
    factory->Release();
    EXPECT_EQ(NdrDllCanUnloadNow(&buffer_), S_OK);
}

TEST_F(FactoryTest, UnansweredInterfaceHoldsNoReference) {
    void* object = &object;
    EXPECT_EQ(get(proxy_class, IID_IClassFactory, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(NdrDllCanUnloadNow(&buffer_), S_OK);
}

// The sample file's interfaces carry no proxy/stub builder: they are refused like
// interfaces the file does not know, with every out-pointer cleared.
TEST_F(FactoryTest, RefusesInterfacesItCannotBuild) {
    IPSFactoryBuffer* factory = nullptr;
    ASSERT_EQ(get(proxy_class, IID_IPSFactoryBuffer, reinterpret_cast<void**>(&factory)), S_OK);
    for (const IID* iid : {&IID_Third, &IID_Sixth, &IID_Foreign}) {
        IRpcProxyBuffer* proxy = reinterpret_cast<IRpcProxyBuffer*>(&proxy);
        void* object = &object;
        IRpcStubBuffer* stub = reinterpret_cast<IRpcStubBuffer*>(&stub);
        EXPECT_EQ(factory->CreateProxy(nullptr, *iid, &proxy, &object), E_NOINTERFACE);
        EXPECT_EQ(factory->CreateStub(*iid, nullptr, &stub), E_NOINTERFACE);
        EXPECT_EQ(proxy, nullptr);
        EXPECT_EQ(object, nullptr);
        EXPECT_EQ(stub, nullptr);
    }
    factory->Release();
}

} // namespace
