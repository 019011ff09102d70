#include "comclass/com_module.h"

#include "comclass/init_failure.h"
#include "platform/com_ptr.h"

#include <utility>

namespace comclass {

ComModule::ComModule(std::span<ObjectMapEntry> objectMap) noexcept : m_objectMap(objectMap) {
    if (FAILED(m_cacheGuard.Init())) {
        ReportInitFailure();
    }
}

ComModule::~ComModule() {
    for (ObjectMapEntry& entry : m_objectMap) {
        knobset::platform::ComPtr<IUnknown>::Adopt(std::exchange(entry.classObject, nullptr));
    }
}

HRESULT ComModule::GetClassObject(REFCLSID clsid, REFIID riid, void** object) noexcept {
    if (!object) {
        return E_POINTER;
    }
    *object = nullptr;
    for (ObjectMapEntry& entry : m_objectMap) {
        if (!IsEqualCLSID(entry.clsid(), clsid)) {
            continue;
        }
        {
            CriticalSectionLock lock(m_cacheGuard);
            if (!entry.classObject) {
                if (HRESULT hr = entry.createClassObject(entry.createInstance, &entry.classObject);
                    FAILED(hr)) {
                    return hr;
                }
            }
        }
        return entry.classObject->QueryInterface(riid, object);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT ComModule::RegisterServer() noexcept {
    for (const ObjectMapEntry& entry : m_objectMap) {
        if (HRESULT hr = entry.updateRegistry(true); FAILED(hr)) {
            return hr;
        }
    }
    return S_OK;
}

HRESULT ComModule::UnregisterServer() noexcept {
    for (const ObjectMapEntry& entry : m_objectMap) {
        if (HRESULT hr = entry.updateRegistry(false); FAILED(hr)) {
            return hr;
        }
    }
    return S_OK;
}

void ComModule::RunObjectMain(bool starting) noexcept {
    for (const ObjectMapEntry& entry : m_objectMap) {
        entry.objectMain(starting);
    }
}

} // namespace comclass
