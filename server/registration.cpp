#include "registration.h"

#include "comclass/proxy_path_limit.h"
#include "comclass/registration_lock.h"
#include "knobset_module.h"
#include "platform/kernel.h"
#include "proxy_stub.h"

#include <new>

namespace {

// The scripts run under the system default locale; the caller's comes back on every path.
class SystemLocaleScope {
public:
    SystemLocaleScope() noexcept : m_callerLocale(GetThreadLocale()) {
        SetThreadLocale(LOCALE_SYSTEM_DEFAULT);
    }
    SystemLocaleScope(const SystemLocaleScope&) = delete;
    SystemLocaleScope& operator=(const SystemLocaleScope&) = delete;
    ~SystemLocaleScope() { SetThreadLocale(m_callerLocale); }

private:
    LCID m_callerLocale;
};

// A path the proxy/stub registration would cut leaves a registration that loads
// nothing; it is refused before anything is written.
HRESULT CheckModulePath() noexcept {
    try {
        const auto path = KnobsetModuleServices().ModulePath();
        return path.size() > comclass::kLongestProxyStubModulePath
                   ? HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE)
                   : S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT Register() noexcept {
    HRESULT hr;
    {
        SystemLocaleScope locale;
        hr = KnobsetModule().UpdateRegistryAppId(true);
        if (SUCCEEDED(hr)) {
            hr = KnobsetComModule().RegisterServer();
        }
    }
    if (FAILED(hr)) {
        return hr;
    }
    return ProxyStubRegister(KnobsetModuleServices().Module());
}

HRESULT Unregister() noexcept {
    HRESULT hr;
    {
        SystemLocaleScope locale;
        hr = KnobsetComModule().UnregisterServer();
        if (SUCCEEDED(hr)) {
            hr = KnobsetModule().UpdateRegistryAppId(false);
        }
    }
    if (FAILED(hr)) {
        return hr;
    }
    // The proxy/stub's registration is written once more right before it is removed.
    if (hr = ProxyStubRegister(KnobsetModuleServices().Module()); FAILED(hr)) {
        return hr;
    }
    return ProxyStubUnregister(KnobsetModuleServices().Module());
}

// Another process registering or unregistering at the same time would delete keys
// under this one's writes: each runs whole, one at a time.
template <class Work>
HRESULT Serialised(Work work) noexcept {
    comclass::RegistrationLock lock;
    if (FAILED(lock.Status())) {
        return lock.Status();
    }
    return lock.Finish(work());
}

} // namespace

HRESULT RegisterKnobsetServer() noexcept {
    if (HRESULT hr = CheckModulePath(); FAILED(hr)) {
        return hr;
    }
    return Serialised(Register);
}

HRESULT UnregisterKnobsetServer() noexcept {
    return Serialised(Unregister);
}
