#include "comclass/script_source.h"

#include "platform/kernel.h"
#include "platform/out_of_memory.h"
#include "platform/resource.h"
#include "platform/text.h"

#include <cstring>

namespace comclass {

namespace {

HRESULT lastError() noexcept {
    const DWORD error = GetLastError();
    return error != ERROR_SUCCESS ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

HRESULT decode(const BYTE* bytes, DWORD size, Text& script) {
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        script.resize((size - 2) / sizeof(WCHAR));
        std::memcpy(script.data(), bytes + 2, script.size() * sizeof(WCHAR));
        return S_OK;
    }
    const auto* text = reinterpret_cast<const char*>(bytes);
    const int length = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(size), nullptr, 0);
    if (length == 0 && size != 0) {
        return lastError();
    }
    script.resize(static_cast<size_t>(length));
    if (length != 0) {
        MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(size), script.data(), length);
    }
    return S_OK;
}

} // namespace

HRESULT ResourceScripts::LoadScript(UINT id, Text& script) {
    const HMODULE module = m_services.ResourceModule();
    const HRSRC found =
        FindResourceW(module, MAKEINTRESOURCEW(static_cast<WORD>(id)), OLESTR("REGISTRY"));
    if (!found) {
        return lastError();
    }
    const HGLOBAL loaded = LoadResource(module, found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes) {
        return lastError();
    }
    return knobset::platform::ResultOrOutOfMemory([&] {
        return decode(static_cast<const BYTE*>(bytes), SizeofResource(module, found), script);
    });
}

} // namespace comclass
