// The base of a COM library's module object: the lock count that decides whether the
// library may unload, the module's guard, the functions run at shutdown, and the
// registration of the module's scripts. One instance per library.
//
// The lock count is not a member: it lives in constant-initialised storage that no
// destructor touches, so that an object a host releases after the library's static
// teardown (a host's global at exit, a class object held across FreeLibrary) still
// counts safely. Objects count through LockModule and UnlockModule, which go through the
// module object while it exists and only count once it is gone.
#pragma once

#include "comclass/critical_section.h"
#include "comclass/module_services.h"
#include "comclass/registrar.h"
#include "comclass/script_source.h"

#include <vector>

namespace comclass {

class ComModule;

class DllModule {
public:
    using TermFunction = void (*)(DWORD_PTR data);

    DllModule(ModuleServices& services, ComModule& comModule) noexcept;
    DllModule(const DllModule&) = delete;
    DllModule& operator=(const DllModule&) = delete;

    virtual ~DllModule();
    // Each returns the new count.
    virtual LONG Lock() noexcept;
    virtual LONG Unlock() noexcept;
    virtual LONG GetLockCount() noexcept;
    // The process's global interface table.
    virtual HRESULT GetGITPtr(REFIID riid, void** table) noexcept;
    // Replacements every script of the module sees, besides MODULE.
    virtual HRESULT AddCommonRGSReplacements(Registrar& registrar) noexcept;

    static DllModule& Instance() noexcept { return *s_instance; }

    static LONG LockModule() noexcept;
    static LONG UnlockModule() noexcept;
    static LONG ModuleLockCount() noexcept;

    // Runs at destruction, last added first.
    HRESULT AddTermFunction(TermFunction function, DWORD_PTR data) noexcept;

    HRESULT UpdateRegistryFromResource(UINT scriptId, bool doRegister) noexcept;

    // Swaps the source of the registry scripts; null restores the module's resources.
    void SetScriptSource(ScriptSource* source) noexcept {
        m_scripts = source ? source : &m_resourceScripts;
    }

private:
    struct Term {
        TermFunction function;
        DWORD_PTR data;
    };

    static DllModule* s_instance;

    CriticalSection m_guard;
    std::vector<Term> m_termFunctions;
    ModuleServices& m_services;
    ComModule& m_comModule;
    ResourceScripts m_resourceScripts;
    ScriptSource* m_scripts;
};

} // namespace comclass
