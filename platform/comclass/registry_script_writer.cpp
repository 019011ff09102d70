#include "comclass/registry_script_writer.h"

#include "platform/unique_hkey.h"

namespace comclass {

namespace {

HRESULT fromStatus(LSTATUS status) noexcept {
    return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(static_cast<DWORD>(status));
}

bool isMissing(LSTATUS status) noexcept {
    return status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND;
}

HRESULT deleteTree(HKEY parent, const Text& name) noexcept {
    const LSTATUS status = RegDeleteTreeW(parent, name.c_str());
    return isMissing(status) ? S_OK : fromStatus(status);
}

HRESULT setValue(HKEY key, const WCHAR* name, const ScriptData& data) noexcept {
    return fromStatus(RegSetValueExW(key, name, 0, data.type, data.bytes.data(),
                                     static_cast<DWORD>(data.bytes.size())));
}

HRESULT registerKeys(HKEY parent, const std::vector<ScriptKey>& keys);
HRESULT unregisterKeys(HKEY parent, const std::vector<ScriptKey>& keys);

HRESULT registerKey(HKEY parent, const ScriptKey& key) {
    switch (key.kind) {
    case ScriptKey::Kind::Value:
        return setValue(parent, key.name.c_str(), *key.data);
    case ScriptKey::Kind::Delete:
        return deleteTree(parent, key.name);
    case ScriptKey::Kind::Key:
        break;
    }
    if (key.removal == ScriptKey::Removal::ForceRemove) {
        if (HRESULT hr = deleteTree(parent, key.name); FAILED(hr)) {
            return hr;
        }
    }
    knobset::platform::UniqueHkey opened;
    if (HRESULT hr = fromStatus(RegCreateKeyExW(parent, key.name.c_str(), 0, nullptr,
                                                REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                                                nullptr, opened.Put(), nullptr));
        FAILED(hr)) {
        return hr;
    }
    if (key.data) {
        if (HRESULT hr = setValue(opened.Get(), nullptr, *key.data); FAILED(hr)) {
            return hr;
        }
    }
    return registerKeys(opened.Get(), key.subkeys);
}

HRESULT registerKeys(HKEY parent, const std::vector<ScriptKey>& keys) {
    for (const ScriptKey& key : keys) {
        if (HRESULT hr = registerKey(parent, key); FAILED(hr)) {
            return hr;
        }
    }
    return S_OK;
}

HRESULT hasSubkeys(HKEY key, bool& result) noexcept {
    DWORD subkeys = 0;
    const LSTATUS status = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr,
                                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    result = subkeys != 0;
    return fromStatus(status);
}

HRESULT unregisterKey(HKEY parent, const ScriptKey& key) {
    switch (key.kind) {
    case ScriptKey::Kind::Value: {
        const LSTATUS status = RegDeleteValueW(parent, key.name.c_str());
        return isMissing(status) ? S_OK : fromStatus(status);
    }
    case ScriptKey::Kind::Delete:
        return S_OK; // nothing of it was written
    case ScriptKey::Kind::Key:
        break;
    }
    if (key.removal == ScriptKey::Removal::ForceRemove) {
        return deleteTree(parent, key.name);
    }
    bool keep = key.removal == ScriptKey::Removal::NoRemove;
    {
        knobset::platform::UniqueHkey opened;
        const LSTATUS status =
            RegOpenKeyExW(parent, key.name.c_str(), 0, KEY_READ | KEY_WRITE, opened.Put());
        if (isMissing(status)) {
            return S_OK;
        }
        if (HRESULT hr = fromStatus(status); FAILED(hr)) {
            return hr;
        }
        if (HRESULT hr = unregisterKeys(opened.Get(), key.subkeys); FAILED(hr)) {
            return hr;
        }
        if (!keep) {
            if (HRESULT hr = hasSubkeys(opened.Get(), keep); FAILED(hr)) {
                return hr;
            }
        }
    }
    return keep ? S_OK : fromStatus(RegDeleteKeyW(parent, key.name.c_str()));
}

HRESULT unregisterKeys(HKEY parent, const std::vector<ScriptKey>& keys) {
    for (const ScriptKey& key : keys) {
        if (HRESULT hr = unregisterKey(parent, key); FAILED(hr)) {
            return hr;
        }
    }
    return S_OK;
}

} // namespace

HRESULT WriteRegistration(const std::vector<ScriptRoot>& roots) {
    for (const ScriptRoot& root : roots) {
        if (HRESULT hr = registerKeys(root.root, root.keys); FAILED(hr)) {
            return hr;
        }
    }
    return S_OK;
}

HRESULT WriteUnregistration(const std::vector<ScriptRoot>& roots) {
    for (const ScriptRoot& root : roots) {
        if (HRESULT hr = unregisterKeys(root.root, root.keys); FAILED(hr)) {
            return hr;
        }
    }
    return S_OK;
}

} // namespace comclass
