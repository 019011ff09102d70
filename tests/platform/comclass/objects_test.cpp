// Objects built from the class library: QueryInterface tables, aggregation, creation
// failures, class objects and the module's lock count.
#include "comclass/creator.h"
#include "outer_object.h"
#include "platform/automation.h"
#include "platform/com.h"
#include "platform/com_ptr.h"
#include "test_classes.h"
#include "test_module.h"

#include <gtest/gtest.h>

using knobset::platform::ComPtr;
using knobset::testing::OuterObject;

namespace {

constexpr IID kForeignIid{
    0x7C4D3A10, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66}};

// Spelled out: one toolchain's import library has a wrong value for it.
constexpr CLSID kInProcFreeMarshaler{
    0x0000033A, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

LONG lockCount() {
    return TestModule().GetLockCount();
}

HRESULT createTestObject(IUnknown* outer, REFIID riid, void** object) {
    return comclass::InstanceCreator<CTestObject>::CreateInstance(outer, riid, object);
}

class ObjectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        CTestObject::createMarshaler = true;
        ASSERT_EQ(lockCount(), 0);
    }
    void TearDown() override {
        EXPECT_EQ(lockCount(), 0) << "a test left an object or a lock behind";
        CoUninitialize();
    }
};

TEST_F(ObjectsTest, QueryInterfaceAnswersTheListedInterfacesOnly) {
    ComPtr<ITestFirst> first;
    ASSERT_EQ(createTestObject(nullptr, uuidof<ITestFirst>(), first.PutVoid()), S_OK);

    ComPtr<IUnknown> identity;
    ASSERT_EQ(first->QueryInterface(IID_IUnknown, identity.PutVoid()), S_OK);
    EXPECT_EQ(identity.Get(), static_cast<IUnknown*>(first.Get()));

    ComPtr<ITestSecond> second;
    ASSERT_EQ(first->QueryInterface(uuidof<ITestSecond>(), second.PutVoid()), S_OK);
    EXPECT_NE(static_cast<void*>(second.Get()), static_cast<void*>(first.Get()));
    EXPECT_EQ(second->Second(), S_FALSE);
    ComPtr<IUnknown> identityFromSecond;
    ASSERT_EQ(second->QueryInterface(IID_IUnknown, identityFromSecond.PutVoid()), S_OK);
    EXPECT_EQ(identityFromSecond.Get(), identity.Get());

    for (const IID* refused : {&IID_IDispatch, &IID_IClassFactory, &kForeignIid}) {
        void* answer = reinterpret_cast<void*>(1);
        EXPECT_EQ(first->QueryInterface(*refused, &answer), E_NOINTERFACE);
        EXPECT_EQ(answer, nullptr);
    }
    EXPECT_EQ(first->QueryInterface(uuidof<ITestSecond>(), nullptr), E_POINTER);
}

TEST_F(ObjectsTest, MarshalIsTheFreeThreadedMarshalersAndCountsOnTheObject) {
    ComPtr<ITestFirst> first;
    ASSERT_EQ(createTestObject(nullptr, uuidof<ITestFirst>(), first.PutVoid()), S_OK);
    ComPtr<IMarshal> marshal;
    ASSERT_EQ(first->QueryInterface(IID_IMarshal, marshal.PutVoid()), S_OK);

    CLSID unmarshaler{};
    ASSERT_EQ(marshal->GetUnmarshalClass(uuidof<ITestFirst>(), first.Get(), MSHCTX_INPROC, nullptr,
                                         MSHLFLAGS_NORMAL, &unmarshaler),
              S_OK);
    EXPECT_TRUE(IsEqualCLSID(unmarshaler, kInProcFreeMarshaler));

    // The marshaler is aggregated: asking it for IUnknown leads back to the object.
    ComPtr<IUnknown> identity;
    ASSERT_EQ(marshal->QueryInterface(IID_IUnknown, identity.PutVoid()), S_OK);
    EXPECT_EQ(identity.Get(), static_cast<IUnknown*>(first.Get()));
}

TEST_F(ObjectsTest, MarshalIsRefusedWhileThereIsNoMarshaler) {
    CTestObject::createMarshaler = false;
    ComPtr<ITestFirst> first;
    ASSERT_EQ(createTestObject(nullptr, uuidof<ITestFirst>(), first.PutVoid()), S_OK);
    void* answer = reinterpret_cast<void*>(1);
    EXPECT_EQ(first->QueryInterface(IID_IMarshal, &answer), E_NOINTERFACE);
    EXPECT_EQ(answer, nullptr);
}

TEST_F(ObjectsTest, EveryLiveObjectHoldsTheModule) {
    ComPtr<ITestFirst> a;
    ComPtr<ITestFirst> b;
    ASSERT_EQ(createTestObject(nullptr, uuidof<ITestFirst>(), a.PutVoid()), S_OK);
    ASSERT_EQ(createTestObject(nullptr, uuidof<ITestFirst>(), b.PutVoid()), S_OK);
    EXPECT_EQ(lockCount(), 2);
    a.Reset();
    EXPECT_EQ(lockCount(), 1);
    b.Reset();
    EXPECT_EQ(lockCount(), 0);
}

TEST_F(ObjectsTest, ObjectMadeForTheLibrarysOwnUseStartsWithOneReference) {
    ComPtr<comclass::ComObject<CTestObject>> object;
    ASSERT_EQ(comclass::MakeComObject(object), S_OK);
    EXPECT_EQ(lockCount(), 1);
    EXPECT_EQ(object->AddRef(), 2u);
    EXPECT_EQ(object->Release(), 1u);
}

TEST_F(ObjectsTest, AggregatedObjectDelegatesToTheOuterObject) {
    OuterObject outer;
    ASSERT_EQ(createTestObject(&outer, IID_IUnknown, outer.inner.PutVoid()), S_OK);
    EXPECT_EQ(lockCount(), 1);
    EXPECT_EQ(outer.refs, 1u) << "creating the inner object must not hold the outer one";

    ComPtr<ITestFirst> first;
    ASSERT_EQ(outer.inner->QueryInterface(uuidof<ITestFirst>(), first.PutVoid()), S_OK);
    EXPECT_EQ(outer.refs, 2u) << "an inner interface counts on the outer object";

    const int queriesBefore = outer.queries;
    ComPtr<IUnknown> identity;
    ASSERT_EQ(first->QueryInterface(IID_IUnknown, identity.PutVoid()), S_OK);
    EXPECT_EQ(identity.Get(), static_cast<IUnknown*>(&outer));
    EXPECT_EQ(outer.queries, queriesBefore + 1);

    // The marshaler was created against the outer object too.
    ComPtr<IMarshal> marshal;
    ASSERT_EQ(first->QueryInterface(IID_IMarshal, marshal.PutVoid()), S_OK);
    ComPtr<IUnknown> marshalIdentity;
    ASSERT_EQ(marshal->QueryInterface(IID_IUnknown, marshalIdentity.PutVoid()), S_OK);
    EXPECT_EQ(marshalIdentity.Get(), static_cast<IUnknown*>(&outer));

    marshalIdentity.Reset();
    marshal.Reset();
    identity.Reset();
    first.Reset();
    EXPECT_EQ(outer.refs, 1u);
    outer.inner.Reset();
    EXPECT_EQ(lockCount(), 0);
}

TEST_F(ObjectsTest, InnerUnknownAnswersItselfAndNothingTheClassLacks) {
    OuterObject outer;
    ASSERT_EQ(createTestObject(&outer, IID_IUnknown, outer.inner.PutVoid()), S_OK);
    EXPECT_EQ(outer.inner->QueryInterface(IID_IUnknown, nullptr), E_POINTER);

    void* answer = reinterpret_cast<void*>(1);
    EXPECT_EQ(outer.inner->QueryInterface(kForeignIid, &answer), E_NOINTERFACE);
    EXPECT_EQ(answer, nullptr);

    ComPtr<IUnknown> itself;
    ASSERT_EQ(outer.inner->QueryInterface(IID_IUnknown, itself.PutVoid()), S_OK);
    EXPECT_EQ(itself.Get(), outer.inner.Get()) << "the inner unknown is not the outer object";
    EXPECT_EQ(outer.refs, 1u) << "the inner unknown counts on itself";
    outer.inner.Reset();
    EXPECT_EQ(lockCount(), 1) << "a reference to the inner unknown keeps it";
    itself.Reset();
    EXPECT_EQ(lockCount(), 0);
}

TEST_F(ObjectsTest, AggregatedObjectWhoseFinalConstructionFailsIsGone) {
    CFailingObject::failure = E_FAIL;
    CFailingObject::throws = false;
    OuterObject outer;
    void* answer = nullptr;
    EXPECT_EQ(
        comclass::InstanceCreator<CFailingObject>::CreateInstance(&outer, IID_IUnknown, &answer),
        E_FAIL);
    EXPECT_EQ(answer, nullptr);
    EXPECT_EQ(outer.refs, 1u);
    EXPECT_EQ(lockCount(), 0);
}

class ClassObjectTest : public ObjectsTest {
protected:
    ComPtr<IClassFactory> classObject(REFCLSID clsid) {
        ComPtr<IClassFactory> factory;
        EXPECT_EQ(TestComModule().GetClassObject(clsid, IID_IClassFactory, factory.PutVoid()),
                  S_OK);
        return factory;
    }
};

TEST_F(ClassObjectTest, IsCachedAndHoldsTheModuleOnlyWhileAClientHoldsIt) {
    ComPtr<IClassFactory> first = classObject(uuidof<TestCoclass>());
    ASSERT_TRUE(first);
    EXPECT_EQ(lockCount(), 1);
    ComPtr<IClassFactory> second = classObject(uuidof<TestCoclass>());
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(lockCount(), 1);
    first.Reset();
    second.Reset();
    EXPECT_EQ(lockCount(), 0) << "the cache's own reference must not hold the module";
}

TEST_F(ClassObjectTest, LookupRefusesUnknownClassesAndNullOutPointers) {
    void* answer = reinterpret_cast<void*>(1);
    EXPECT_EQ(TestComModule().GetClassObject(kForeignIid, IID_IClassFactory, &answer),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(answer, nullptr);
    EXPECT_EQ(TestComModule().GetClassObject(uuidof<TestCoclass>(), IID_IClassFactory, nullptr),
              E_POINTER);
}

TEST_F(ClassObjectTest, LockServerHoldsTheModuleUntilBalanced) {
    ComPtr<IClassFactory> factory = classObject(uuidof<TestCoclass>());
    ASSERT_EQ(factory->LockServer(TRUE), S_OK);
    factory.Reset();
    EXPECT_EQ(lockCount(), 1);
    factory = classObject(uuidof<TestCoclass>());
    ASSERT_EQ(factory->LockServer(FALSE), S_OK);
    factory.Reset();
    EXPECT_EQ(lockCount(), 0);
}

TEST_F(ClassObjectTest, CreateInstanceChecksItsArguments) {
    ComPtr<IClassFactory> factory = classObject(uuidof<TestCoclass>());
    OuterObject outer;
    EXPECT_EQ(factory->CreateInstance(nullptr, uuidof<ITestFirst>(), nullptr), E_POINTER);

    void* answer = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->CreateInstance(&outer, uuidof<ITestFirst>(), &answer),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(answer, nullptr);

    answer = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->CreateInstance(nullptr, kForeignIid, &answer), E_NOINTERFACE);
    EXPECT_EQ(answer, nullptr);
    EXPECT_EQ(lockCount(), 1) << "the refused object must be gone; only the factory is held";
}

TEST_F(ClassObjectTest, FailedFinalConstructionDestroysTheObject) {
    ComPtr<IClassFactory> factory = classObject(uuidof<FailingCoclass>());
    struct Case {
        HRESULT failure;
        bool thrown;
    };
    for (const Case& c :
         {Case{E_FAIL, false}, Case{E_OUTOFMEMORY, false}, Case{E_INVALIDARG, true}}) {
        CFailingObject::failure = c.failure;
        CFailingObject::throws = c.thrown;
        void* answer = reinterpret_cast<void*>(1);
        EXPECT_EQ(factory->CreateInstance(nullptr, uuidof<ITestFirst>(), &answer), c.failure);
        EXPECT_EQ(answer, nullptr);
        EXPECT_EQ(lockCount(), 1);
    }
}

} // namespace
