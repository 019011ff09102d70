#include "comclass/registrar.h"

#include "comclass/registry_script_writer.h"

#include "platform/out_of_memory.h"

namespace comclass {

HRESULT Registrar::AddReplacement(TextView name, TextView text) noexcept {
    return knobset::platform::ResultOrOutOfMemory([&] {
        m_replacements.insert_or_assign(Text(name), Text(text));
        return S_OK;
    });
}

HRESULT Registrar::RunScript(TextView script, bool doRegister) const noexcept {
    return knobset::platform::ResultOrOutOfMemory([&] {
        std::vector<ScriptRoot> roots;
        if (HRESULT hr = ParseRegistryScript(script, m_replacements, roots); FAILED(hr)) {
            return hr;
        }
        return doRegister ? WriteRegistration(roots) : WriteUnregistration(roots);
    });
}

} // namespace comclass
