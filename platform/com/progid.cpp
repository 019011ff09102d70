// ProgIDs: HKCR\<ProgID>\CLSID names the class, HKCR\CLSID\{...}\ProgID the reverse.
#include "guid_text.h"
#include "registry_text.h"

#include "platform/com.h"
#include "platform/unique_memory.h"

HRESULT WINAPI CLSIDFromProgID(LPCOLESTR progId, LPCLSID clsid) {
    if (!progId || !clsid) {
        return E_INVALIDARG;
    }
    *clsid = GUID_NULL;
    // A ProgID names one key right under HKCR.
    const std::u16string name(progId);
    if (name.empty() || name.find(u'\\') != std::u16string::npos) {
        return CO_E_CLASSSTRING;
    }
    std::u16string text;
    const LSTATUS status =
        knobset::com::read_default_text(HKEY_CLASSES_ROOT, name + u"\\CLSID", text);
    if (status == ERROR_FILE_NOT_FOUND || status == ERROR_INVALID_DATA) {
        return CO_E_CLASSSTRING;
    }
    if (status != ERROR_SUCCESS) {
        return knobset::com::result_of_registry_failure(status);
    }
    const auto parsed = knobset::com::parse_guid(text);
    if (!parsed) {
        return CO_E_CLASSSTRING;
    }
    *clsid = *parsed;
    return S_OK;
}

HRESULT WINAPI ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId) {
    if (!progId) {
        return E_INVALIDARG;
    }
    *progId = nullptr;
    std::u16string text;
    const LSTATUS status = knobset::com::read_default_text(
        HKEY_CLASSES_ROOT, u"CLSID\\" + knobset::com::format_guid(clsid) + u"\\ProgID", text);
    if (status == ERROR_FILE_NOT_FOUND || status == ERROR_INVALID_DATA) {
        return REGDB_E_CLASSNOTREG;
    }
    if (status != ERROR_SUCCESS) {
        return knobset::com::result_of_registry_failure(status);
    }
    *progId = knobset::platform::CopyToTaskMemory(text).Detach();
    return *progId ? S_OK : E_OUTOFMEMORY;
}
