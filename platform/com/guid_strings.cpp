// The exported conversions between identifiers and their text.
#include "guid_text.h"

#include "platform/com.h"
#include "platform/unique_memory.h"

#include <algorithm>

using knobset::com::format_guid;
using knobset::com::parse_guid;

HRESULT WINAPI CLSIDFromString(LPCOLESTR text, LPCLSID clsid) {
    if (!clsid) {
        return E_INVALIDARG;
    }
    *clsid = GUID_NULL;
    if (!text) {
        return S_OK;
    }
    if (text[0] != u'{') {
        return CLSIDFromProgID(text, clsid);
    }
    const auto parsed = parse_guid(text);
    if (!parsed) {
        return CO_E_CLASSSTRING;
    }
    *clsid = *parsed;
    return S_OK;
}

HRESULT WINAPI IIDFromString(LPCOLESTR text, IID* iid) {
    if (!iid) {
        return E_INVALIDARG;
    }
    *iid = GUID_NULL;
    if (!text) {
        return S_OK;
    }
    const auto parsed = parse_guid(text);
    if (!parsed) {
        return CO_E_IIDSTRING;
    }
    *iid = *parsed;
    return S_OK;
}

INT WINAPI StringFromGUID2(REFGUID guid, LPOLESTR buffer, INT size) {
    const auto text = format_guid(guid);
    const auto needed = static_cast<INT>(text.size() + 1);
    if (!buffer || size < needed) {
        return 0;
    }
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = u'\0';
    return needed;
}

HRESULT WINAPI StringFromCLSID(REFCLSID clsid, LPOLESTR* text) {
    if (!text) {
        return E_INVALIDARG;
    }
    *text = knobset::platform::CopyToTaskMemory(format_guid(clsid)).Detach();
    return *text ? S_OK : E_OUTOFMEMORY;
}

HRESULT WINAPI StringFromIID(REFIID iid, LPOLESTR* text) {
    return StringFromCLSID(iid, text);
}
