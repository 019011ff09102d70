// Activation through the registry: the runtime loads a registered test server once,
// asks its class object, and unloads it only when the server says it may go.
#include "registry_sandbox.h"
#include "server_probe.h"
#include "test_class.h"
#include "test_servers.h"

#include "platform/com.h"
#include "platform/com_ptr.h"
#include "platform/unique_memory.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

using knobset::platform::ComPtr;
using namespace knobset::test;

const std::u16string progId = u"Knobset.TestServer.1";

std::u16string class_text(REFCLSID clsid) {
    OLECHAR text[39];
    EXPECT_EQ(StringFromGUID2(clsid, text, 39), 39);
    return text;
}

void register_class(REFCLSID clsid, const std::string& libraryPath) {
    const std::u16string classKey = u"CLSID\\" + class_text(clsid);
    set_text(classKey, u"Test Object");
    set_text(classKey + u"\\InprocServer32", widen(libraryPath));
    set_text(classKey + u"\\InprocServer32", u"Both", u"ThreadingModel");
    set_text(progId, u"Test Object");
    set_text(progId + u"\\CLSID", class_text(clsid));
}

bool is_loaded(const char* path) {
    void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (handle) {
        dlclose(handle);
    }
    return handle != nullptr;
}

class ActivationTest : public ::testing::Test {
protected:
    void SetUp() override {
        CoFreeUnusedLibraries();
        ASSERT_FALSE(is_loaded(test_server_path)) << "a previous test left the server loaded";
        server_probe().reset();
        register_class(CLSID_TestObject, test_server_path);
    }
    void TearDown() override { CoFreeUnusedLibraries(); }

    RegistrySandbox sandbox_;
};

TEST_F(ActivationTest, CreatesRegisteredClassByClsid) {
    ComPtr<ITestValue> object;
    ASSERT_EQ(CoCreateInstance(CLSID_TestObject, nullptr, CLSCTX_INPROC_SERVER,
                               uuidof<ITestValue>(), object.PutVoid()),
              S_OK);
    LONG value = 0;
    ASSERT_EQ(object->GetValue(&value), S_OK);
    EXPECT_EQ(value, test_object_value);
}

TEST_F(ActivationTest, CreatesRegisteredClassByProgId) {
    CLSID fromProgId{};
    ASSERT_EQ(CLSIDFromProgID(progId.c_str(), &fromProgId), S_OK);
    EXPECT_EQ(fromProgId, CLSID_TestObject);
    CLSID fromString{};
    ASSERT_EQ(CLSIDFromString(progId.c_str(), &fromString), S_OK);
    EXPECT_EQ(fromString, CLSID_TestObject);

    ComPtr<ITestValue> object;
    EXPECT_EQ(
        CoCreateInstance(fromProgId, nullptr, CLSCTX_ALL, uuidof<ITestValue>(), object.PutVoid()),
        S_OK);

    knobset::platform::UniqueTaskMemory<OLECHAR> backwards;
    set_text(u"CLSID\\" + class_text(CLSID_TestObject) + u"\\ProgID", progId);
    ASSERT_EQ(ProgIDFromCLSID(CLSID_TestObject, backwards.Put()), S_OK);
    EXPECT_EQ(std::u16string(backwards.Get()), progId);
}

TEST_F(ActivationTest, UnknownProgIdIsNoClassString) {
    CLSID clsid = CLSID_TestObject;
    EXPECT_EQ(CLSIDFromProgID(u"Knobset.Nothing.1", &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(clsid, GUID_NULL);
    EXPECT_EQ(CLSIDFromString(u"Knobset.Nothing.1", &clsid), CO_E_CLASSSTRING);
    // A ProgID is one key under HKCR; a path reaching below it is none.
    set_text(u"Outer\\Inner\\CLSID", class_text(CLSID_TestObject));
    EXPECT_EQ(CLSIDFromProgID(u"Outer\\Inner", &clsid), CO_E_CLASSSTRING);
}

TEST_F(ActivationTest, ClassesWithoutUsableRegistrationAreNotRegistered) {
    const CLSID unregistered{0x0D6F9A3E, 0x5B21, 0x4C7A, {0, 0, 0, 0, 0, 0, 0, 1}};
    const CLSID withoutServer{0x0D6F9A3E, 0x5B21, 0x4C7A, {0, 0, 0, 0, 0, 0, 0, 2}};
    set_text(u"CLSID\\" + class_text(withoutServer), u"No InprocServer32");

    struct Case {
        const char* name;
        CLSID clsid;
        DWORD context;
    } cases[] = {
        {"no class key", unregistered, CLSCTX_INPROC_SERVER},
        {"no InprocServer32", withoutServer, CLSCTX_ALL},
        {"only a local server wanted", CLSID_TestObject, CLSCTX_LOCAL_SERVER},
    };
    for (const auto& c : cases) {
        void* object = &object;
        EXPECT_EQ(CoCreateInstance(c.clsid, nullptr, c.context, IID_IUnknown, &object),
                  REGDB_E_CLASSNOTREG)
            << c.name;
        EXPECT_EQ(object, nullptr) << c.name;
    }
    EXPECT_FALSE(is_loaded(test_server_path));
}

TEST_F(ActivationTest, MissingLibraryIsModuleNotFound) {
    register_class(CLSID_TestObject, "/nonexistent/libnothing.so");
    ComPtr<IUnknown> object;
    EXPECT_EQ(CoCreateInstance(CLSID_TestObject, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               object.PutVoid()),
              HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND));
}

TEST_F(ActivationTest, DllMainReturningFalseRefusesTheLoad) {
    register_class(CLSID_TestObject, refusing_server_path);
    ComPtr<IUnknown> object;
    EXPECT_EQ(CoCreateInstance(CLSID_TestObject, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               object.PutVoid()),
              HRESULT_FROM_WIN32(ERROR_DLL_INIT_FAILED));
    EXPECT_EQ(object.Get(), nullptr);
    EXPECT_EQ(server_probe().attaches, 1);
    EXPECT_FALSE(is_loaded(refusing_server_path));

    // Refused libraries are not remembered: the next request tries again.
    EXPECT_EQ(CoCreateInstance(CLSID_TestObject, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               object.PutVoid()),
              HRESULT_FROM_WIN32(ERROR_DLL_INIT_FAILED));
    EXPECT_EQ(server_probe().attaches, 2);
}

TEST_F(ActivationTest, UnreadableRegistryGivesTheReadError) {
    sandbox_.spoil();
    ComPtr<IUnknown> object;
    EXPECT_EQ(CoCreateInstance(CLSID_TestObject, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               object.PutVoid()),
              HRESULT_FROM_WIN32(ERROR_BADDB));
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(progId.c_str(), &clsid), HRESULT_FROM_WIN32(ERROR_BADDB));
    EXPECT_FALSE(is_loaded(test_server_path));
}

TEST_F(ActivationTest, LibraryIsLoadedOnceAndHandedItsHandle) {
    ComPtr<ITestValue> first;
    ComPtr<ITestValue> second;
    ComPtr<ITestValue> third;
    ASSERT_EQ(CoCreateInstance(CLSID_TestObject, nullptr, CLSCTX_INPROC_SERVER,
                               uuidof<ITestValue>(), first.PutVoid()),
              S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_TestObject, nullptr, CLSCTX_INPROC_SERVER,
                               uuidof<ITestValue>(), second.PutVoid()),
              S_OK);
    // The same file under another spelling of its path.
    const std::string path = test_server_path;
    const auto slash = path.rfind('/');
    register_class(CLSID_TestObject, path.substr(0, slash) + "/." + path.substr(slash));
    ASSERT_EQ(CoCreateInstance(CLSID_TestObject, nullptr, CLSCTX_INPROC_SERVER,
                               uuidof<ITestValue>(), third.PutVoid()),
              S_OK);
    EXPECT_EQ(server_probe().attaches, 1);
    EXPECT_EQ(server_probe().liveObjects, 3);

    void* handle = dlopen(test_server_path, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(server_probe().module, handle);
    dlclose(handle);
}

TEST_F(ActivationTest, FreeUnusedLibrariesWaitsForTheServersConsent) {
    {
        ComPtr<ITestValue> object;
        ASSERT_EQ(CoCreateInstance(CLSID_TestObject, nullptr, CLSCTX_INPROC_SERVER,
                                   uuidof<ITestValue>(), object.PutVoid()),
                  S_OK);
        CoFreeUnusedLibraries();
        EXPECT_TRUE(is_loaded(test_server_path)) << "an object is alive";
    }
    {
        ComPtr<IClassFactory> factory;
        ASSERT_EQ(CoGetClassObject(CLSID_TestObject, CLSCTX_INPROC_SERVER, nullptr,
                                   IID_IClassFactory, factory.PutVoid()),
                  S_OK);
        CoFreeUnusedLibrariesEx(0, 0);
        EXPECT_TRUE(is_loaded(test_server_path)) << "a class object is held";
        factory->LockServer(TRUE);
    }
    CoFreeUnusedLibraries();
    EXPECT_TRUE(is_loaded(test_server_path)) << "the server is locked";
    EXPECT_EQ(server_probe().detaches, 0);

    {
        ComPtr<IClassFactory> factory;
        ASSERT_EQ(CoGetClassObject(CLSID_TestObject, CLSCTX_INPROC_SERVER, nullptr,
                                   IID_IClassFactory, factory.PutVoid()),
                  S_OK);
        factory->LockServer(FALSE);
    }
    CoFreeUnusedLibraries();
    EXPECT_FALSE(is_loaded(test_server_path));
    EXPECT_EQ(server_probe().detaches, 1);

    ComPtr<ITestValue> again;
    EXPECT_EQ(CoCreateInstance(CLSID_TestObject, nullptr, CLSCTX_INPROC_SERVER,
                               uuidof<ITestValue>(), again.PutVoid()),
              S_OK);
    EXPECT_EQ(server_probe().attaches, 2);
}

TEST_F(ActivationTest, WorksWithAndWithoutApartmentCalls) {
    // Lenient: activation needs no CoInitialize, and uninitialising does not unload.
    ComPtr<ITestValue> before;
    ASSERT_EQ(CoCreateInstance(CLSID_TestObject, nullptr, CLSCTX_INPROC_SERVER,
                               uuidof<ITestValue>(), before.PutVoid()),
              S_OK);
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    CoUninitialize();
    EXPECT_TRUE(is_loaded(test_server_path));
}

} // namespace
