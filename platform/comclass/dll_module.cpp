#include "comclass/dll_module.h"

#include "comclass/com_module.h"
#include "comclass/init_failure.h"
#include "platform/com.h"

#include <new>

namespace comclass {

constinit DllModule* DllModule::s_instance = nullptr;

namespace {

// Outlives every static object of the library (see the header).
constinit LONG volatile g_lockCount = 0;

// An interlocked read: DllCanUnloadNow asks while other threads create and release.
LONG ReadLockCount() noexcept {
    return InterlockedCompareExchange(&g_lockCount, 0, 0);
}

constexpr CLSID kStdGlobalInterfaceTable{
    0x00000323, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
} // namespace

DllModule::DllModule(ModuleServices& services, ComModule& comModule) noexcept
    : m_services(services), m_comModule(comModule), m_resourceScripts(services),
      m_scripts(&m_resourceScripts) {
    if (FAILED(m_guard.Init())) {
        ReportInitFailure();
    }
    s_instance = this;
    m_comModule.RunObjectMain(true);
}

DllModule::~DllModule() {
    m_comModule.RunObjectMain(false);
    for (auto term = m_termFunctions.rbegin(); term != m_termFunctions.rend(); ++term) {
        term->function(term->data);
    }
    if (s_instance == this) {
        s_instance = nullptr;
    }
}

LONG DllModule::LockModule() noexcept {
    DllModule* const module = s_instance;
    return module ? module->Lock() : InterlockedIncrement(&g_lockCount);
}

LONG DllModule::UnlockModule() noexcept {
    DllModule* const module = s_instance;
    return module ? module->Unlock() : InterlockedDecrement(&g_lockCount);
}

LONG DllModule::ModuleLockCount() noexcept {
    DllModule* const module = s_instance;
    return module ? module->GetLockCount() : ReadLockCount();
}

LONG DllModule::Lock() noexcept {
    return InterlockedIncrement(&g_lockCount);
}

LONG DllModule::Unlock() noexcept {
    return InterlockedDecrement(&g_lockCount);
}

LONG DllModule::GetLockCount() noexcept {
    return ReadLockCount();
}

HRESULT DllModule::GetGITPtr(REFIID riid, void** table) noexcept {
    if (!table) {
        return E_POINTER;
    }
    return CoCreateInstance(kStdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER, riid, table);
}

HRESULT DllModule::AddCommonRGSReplacements(Registrar&) noexcept {
    return S_OK;
}

HRESULT DllModule::AddTermFunction(TermFunction function, DWORD_PTR data) noexcept {
    try {
        CriticalSectionLock lock(m_guard);
        m_termFunctions.push_back({function, data});
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT DllModule::UpdateRegistryFromResource(UINT scriptId, bool doRegister) noexcept {
    try {
        Registrar registrar;
        if (HRESULT hr = registrar.AddReplacement(OLESTR("MODULE"), m_services.ModulePath());
            FAILED(hr)) {
            return hr;
        }
        if (HRESULT hr = AddCommonRGSReplacements(registrar); FAILED(hr)) {
            return hr;
        }
        Text script;
        if (HRESULT hr = m_scripts->LoadScript(scriptId, script); FAILED(hr)) {
            return hr;
        }
        return registrar.RunScript(script, doRegister);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

} // namespace comclass
