#include "registry_text.h"

#include "platform/unique_hkey.h"

namespace knobset::com {

LSTATUS read_default_text(HKEY root, const std::u16string& path, std::u16string& text) {
    platform::UniqueHkey key;
    if (LSTATUS status = RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE, key.Put());
        status != ERROR_SUCCESS) {
        return status;
    }
    DWORD type = REG_NONE;
    DWORD size = 0;
    if (LSTATUS status = RegQueryValueExW(key.Get(), nullptr, nullptr, &type, nullptr, &size);
        status != ERROR_SUCCESS) {
        return status;
    }
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
        return ERROR_INVALID_DATA;
    }
    std::u16string buffer(size / sizeof(WCHAR) + 1, u'\0');
    size = static_cast<DWORD>(buffer.size() * sizeof(WCHAR));
    if (LSTATUS status = RegQueryValueExW(key.Get(), nullptr, nullptr, &type,
                                          reinterpret_cast<BYTE*>(buffer.data()), &size);
        status != ERROR_SUCCESS) {
        return status;
    }
    buffer.resize(size / sizeof(WCHAR));
    while (!buffer.empty() && buffer.back() == u'\0') {
        buffer.pop_back();
    }
    text = std::move(buffer);
    return ERROR_SUCCESS;
}

HRESULT result_of_registry_failure(LSTATUS status) {
    return status == ERROR_NOT_ENOUGH_MEMORY ? E_OUTOFMEMORY
                                             : HRESULT_FROM_WIN32(static_cast<DWORD>(status));
}

} // namespace knobset::com
