// A minimal in-process server: DllMain, DllGetClassObject, DllCanUnloadNow and one
// class, reporting to the probe what the runtime does with it.
#include "server_probe.h"
#include "test_class.h"

#include "platform/com_ptr.h"
#include "platform/ref_counted.h"

#include <new>

namespace {

using knobset::platform::ComPtr;
using knobset::test::server_probe;

class TestObject final : public knobset::platform::RefCounted<ITestValue> {
public:
    TestObject() { ++server_probe().liveObjects; }

    HRESULT STDMETHODCALLTYPE GetValue(LONG* value) override {
        *value = knobset::test::test_object_value;
        return S_OK;
    }

private:
    ~TestObject() { --server_probe().liveObjects; }
};

class TestFactory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object) {
            return E_POINTER;
        }
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            AddRef();
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override {
        return static_cast<ULONG>(++server_probe().factoryReferences);
    }
    ULONG STDMETHODCALLTYPE Release() override {
        return static_cast<ULONG>(--server_probe().factoryReferences);
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        if (!object) {
            return E_POINTER;
        }
        *object = nullptr;
        if (outer) {
            return CLASS_E_NOAGGREGATION;
        }
        const auto created = ComPtr<TestObject>::Adopt(new (std::nothrow) TestObject);
        if (!created) {
            return E_OUTOFMEMORY;
        }
        return created->QueryInterface(riid, object);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        server_probe().serverLocks += lock ? 1 : -1;
        return S_OK;
    }
};

TestFactory factory;

} // namespace

extern "C" BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        ++server_probe().attaches;
        server_probe().module = module;
    } else if (reason == DLL_PROCESS_DETACH) {
        ++server_probe().detaches;
    }
    return TRUE;
}

extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
    if (clsid != knobset::test::CLSID_TestObject) {
        *object = nullptr;
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return factory.QueryInterface(riid, object);
}

extern "C" HRESULT DllCanUnloadNow() {
    const auto& probe = server_probe();
    return probe.liveObjects == 0 && probe.factoryReferences == 0 && probe.serverLocks == 0
               ? S_OK
               : S_FALSE;
}
