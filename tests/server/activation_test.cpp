// Creating the server's classes through the platform's activation, what their objects
// answer, and when the library may unload.
#include "outer_object.h"
#include "platform/automation.h"
#include "platform/com.h"
#include "platform/com_ptr.h"
#include "platform/rpcproxy.h"
#include "server_classes.h"
#include "server_library.h"

#include <gtest/gtest.h>

#include <thread>

using knobset::platform::ComPtr;

namespace {

// An id the server does not know. It serves as a refused interface and, further down, as an
// unknown class.
constexpr IID kForeignIid{
    0x7C4D3A10, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66}};

// Runs each test once per server class and demands before and after it that the library could
// unload, so a leaked reference shows up in the test that caused it.
class ActivationTest : public ::testing::TestWithParam<ServerClass> {
protected:
    void SetUp() override { ASSERT_EQ(Server().canUnloadNow(), S_OK); }
    // Runs after the test body has ended, when its local smart pointers have already let go.
    void TearDown() override { EXPECT_EQ(Server().canUnloadNow(), S_OK) << "something is held"; }

    // Null when creation fails. The expectation does not stop the test, so callers that go on to
    // use the object assert it first.
    ComPtr<IUnknown> create(REFCLSID clsid) {
        ComPtr<IUnknown> object;
        EXPECT_EQ(
            CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.PutVoid()),
            S_OK);
        return object;
    }
};

TEST_P(ActivationTest, CreatedByClassIdAndByProgId) {
    const ServerClass& server = GetParam();
    EXPECT_TRUE(create(*server.clsid));

    // Both forms of the name must lead to the same class: for a class named X, Knobset.X and
    // Knobset.X.1.
    for (const std::basic_string<WCHAR> suffix : {OLESTR(""), OLESTR(".1")}) {
        const std::basic_string<WCHAR> progId =
            OLESTR("Knobset.") + std::basic_string<WCHAR>(server.name) + suffix;
        CLSID found{};
        ASSERT_EQ(CLSIDFromProgID(progId.c_str(), &found), S_OK);
        EXPECT_TRUE(IsEqualCLSID(found, *server.clsid));
        EXPECT_TRUE(create(found));
    }
}

TEST_P(ActivationTest, QueryInterfaceTable) {
    const ServerClass& server = GetParam();
    ComPtr<IUnknown> identity = create(*server.clsid);
    ASSERT_TRUE(identity);

    ComPtr<IUnknown> main;
    ASSERT_EQ(identity->QueryInterface(*server.identity, main.PutVoid()), S_OK);
    // Stricter than COM's own rule, which compares only pointers obtained as IUnknown: the main
    // interface must also share that address.
    EXPECT_EQ(main.Get(), identity.Get()) << "the first interface is the identity";

    ComPtr<IMarshal> marshal;
    ASSERT_EQ(identity->QueryInterface(IID_IMarshal, marshal.PutVoid()), S_OK);
    ComPtr<IUnknown> marshalIdentity;
    // Asking the marshaler for IUnknown must lead back to the object, since an aggregated part has
    // no visible identity of its own.
    ASSERT_EQ(marshal->QueryInterface(IID_IUnknown, marshalIdentity.PutVoid()), S_OK);
    EXPECT_EQ(marshalIdentity.Get(), identity.Get()) << "the marshaler is aggregated";

    for (const IID* refused : {&IID_IDispatch, &kForeignIid, &IID_IClassFactory}) {
        // Starts as a non-null value that is not a real pointer, so the test can see that a
        // refusal writes null.
        void* answer = reinterpret_cast<void*>(1);
        EXPECT_EQ(identity->QueryInterface(*refused, &answer), E_NOINTERFACE);
        EXPECT_EQ(answer, nullptr);
    }
    EXPECT_EQ(identity->QueryInterface(*server.identity, nullptr), E_POINTER);
}

TEST_P(ActivationTest, AggregationNeedsIUnknown) {
    const ServerClass& server = GetParam();
    // Any live object can play the outer one, as the request must be refused: with an outer
    // object, only IUnknown may be asked for at creation.
    ComPtr<IUnknown> outer = create(uuidof<TrnKnobsetParam>());
    void* answer = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(*server.clsid, outer.Get(), CLSCTX_INPROC_SERVER, *server.identity,
                               &answer),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(answer, nullptr);
}

TEST_P(ActivationTest, LiveObjectAndHeldClassObjectKeepTheLibrary) {
    const ServerClass& server = GetParam();
    ComPtr<IUnknown> object = create(*server.clsid);
    EXPECT_EQ(Server().canUnloadNow(), S_FALSE);
    // Let go before the factories are tried, so the next S_FALSE can come only from a held class
    // object.
    object.Reset();
    EXPECT_EQ(Server().canUnloadNow(), S_OK);

    ComPtr<IClassFactory> first;
    ComPtr<IClassFactory> second;
    ASSERT_EQ(Server().getClassObject(*server.clsid, IID_IClassFactory, first.PutVoid()), S_OK);
    EXPECT_EQ(Server().canUnloadNow(), S_FALSE);
    ASSERT_EQ(Server().getClassObject(*server.clsid, IID_IClassFactory, second.PutVoid()), S_OK);
    // Two requests for a class must give the same class object.
    EXPECT_EQ(first.Get(), second.Get());
    first.Reset();
    second.Reset();
}

TEST_P(ActivationTest, MarshalledToAnotherApartmentIsTheSamePointer) {
    ComPtr<IUnknown> object = create(*GetParam().clsid);
    ComPtr<IStream> stream;
    ASSERT_EQ(
        CoMarshalInterThreadInterfaceInStream(*GetParam().identity, object.Get(), stream.Put()),
        S_OK);
    ComPtr<IUnknown> unmarshalled; // of the identity's interface, released as any
    HRESULT result = E_FAIL;
    // Unmarshals in a single-threaded apartment on a new thread. The join comes before result and
    // the pointer are read, so they need no lock.
    std::thread([&] {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // Detach hands over the stream's reference, because this call releases the stream itself.
        result = CoGetInterfaceAndReleaseStream(stream.Detach(), *GetParam().identity,
                                                unmarshalled.PutVoid());
        CoUninitialize();
    }).join();
    ASSERT_EQ(result, S_OK);
    // Equal addresses mean that the other apartment got the object directly and not a proxy.
    EXPECT_EQ(static_cast<void*>(unmarshalled.Get()), static_cast<void*>(object.Get()));
}

INSTANTIATE_TEST_SUITE_P(AllClasses, ActivationTest, ::testing::ValuesIn(ServerClasses()),
                         [](const auto& info) {
                             // Names each test instance after its class. The name is narrowed unit
                             // by unit, so it has to be ASCII.
                             const std::basic_string<WCHAR> name = info.param.name;
                             return std::string(name.begin(), name.end());
                         });

// Follows the reference counts of an object created inside another. The inner IUnknown is the one
// pointer that does not forward to the outer object; the other interfaces count there.
TEST(Aggregation, InnerObjectDelegatesIUnknownToTheOuterObject) {
    knobset::testing::OuterObject outer;
    ASSERT_EQ(CoCreateInstance(uuidof<TrnKnobset>(), &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               outer.inner.PutVoid()),
              S_OK);
    EXPECT_EQ(Server().canUnloadNow(), S_FALSE);
    ComPtr<ITrnKnobset_i> writer;
    ASSERT_EQ(outer.inner->QueryInterface(uuidof<ITrnKnobset_i>(), writer.PutVoid()), S_OK);
    // One for the outer object itself and one for writer, whose reference is counted on the outer
    // object.
    EXPECT_EQ(outer.refs, 2u);
    ComPtr<IUnknown> identity;
    ASSERT_EQ(writer->QueryInterface(IID_IUnknown, identity.PutVoid()), S_OK);
    EXPECT_EQ(identity.Get(), static_cast<IUnknown*>(&outer));
    identity.Reset();
    writer.Reset();
    // The inner IUnknown goes last, after the interfaces that were obtained through it. Dropping
    // it ends the inner object, so the library can unload.
    outer.inner.Reset();
    EXPECT_EQ(outer.refs, 1u);
    EXPECT_EQ(Server().canUnloadNow(), S_OK);
}

TEST(ConfigurationObject, ReadAndWriteSidesAreDifferentPointersOfOneObject) {
    ComPtr<ITrnKnobset> reader;
    ASSERT_EQ(CoCreateInstance(uuidof<TrnKnobset>(), nullptr, CLSCTX_INPROC_SERVER,
                               uuidof<ITrnKnobset>(), reader.PutVoid()),
              S_OK);
    ComPtr<ITrnKnobset_i> writer;
    ComPtr<IUnknown> identity;
    ASSERT_EQ(reader->QueryInterface(uuidof<ITrnKnobset_i>(), writer.PutVoid()), S_OK);
    ASSERT_EQ(writer->QueryInterface(IID_IUnknown, identity.PutVoid()), S_OK);
    // Compared as void pointers, so that the raw addresses count. The identity belongs to the read
    // side, which the next check shows.
    EXPECT_NE(static_cast<void*>(writer.Get()), static_cast<void*>(reader.Get()));
    EXPECT_EQ(identity.Get(), static_cast<IUnknown*>(reader.Get()));
}

TEST(Unloading, LockServerKeepsTheLibraryUntilBalanced) {
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(
        Server().getClassObject(uuidof<TrnKnobsetSection>(), IID_IClassFactory, factory.PutVoid()),
        S_OK);
    ASSERT_EQ(factory->LockServer(TRUE), S_OK);
    // With the factory released, only the lock can still hold the library.
    factory.Reset();
    EXPECT_EQ(Server().canUnloadNow(), S_FALSE);
    // The lock is undone through a newly fetched factory: it counts for the library, not for the
    // pointer that took it.
    ASSERT_EQ(
        Server().getClassObject(uuidof<TrnKnobsetSection>(), IID_IClassFactory, factory.PutVoid()),
        S_OK);
    ASSERT_EQ(factory->LockServer(FALSE), S_OK);
    factory.Reset();
    EXPECT_EQ(Server().canUnloadNow(), S_OK);
}

TEST(ClassObjects, ProxyStubClassGivesTheProxyStubFactory) {
    ComPtr<IPSFactoryBuffer> factory;
    ASSERT_EQ(Server().getClassObject(kProxyStubClsid, IID_IPSFactoryBuffer, factory.PutVoid()),
              S_OK);
    ComPtr<IClassFactory> notAClassObject;
    // The proxy/stub factory is not an ordinary class object and must not pass for one.
    EXPECT_EQ(factory->QueryInterface(IID_IClassFactory, notAClassObject.PutVoid()), E_NOINTERFACE);
    EXPECT_EQ(Server().canUnloadNow(), S_FALSE) << "a held proxy/stub factory keeps the library";
    factory.Reset();
    EXPECT_EQ(Server().canUnloadNow(), S_OK);
}

TEST(ClassObjects, UnknownClassAndNullOutPointerAreRefused) {
    void* answer = reinterpret_cast<void*>(1);
    // Interface and class ids are both GUIDs, so the foreign IID can stand in as a class id.
    EXPECT_EQ(Server().getClassObject(kForeignIid, IID_IClassFactory, &answer),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(answer, nullptr);
    EXPECT_EQ(Server().getClassObject(uuidof<TrnKnobset>(), IID_IClassFactory, nullptr), E_POINTER);
}

} // namespace
