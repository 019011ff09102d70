// Registration of the interfaces a server's proxy files carry:
//   HKCR\Interface\{IID}                       default: the interface's name
//   HKCR\Interface\{IID}\NumMethods            default: its number of methods
//   HKCR\Interface\{IID}\ProxyStubClsid32      default: the proxy/stub class
//   HKCR\CLSID\{class}                         default: "PSFactoryBuffer"
//   HKCR\CLSID\{class}\InprocServer32          default: the module's path, ThreadingModel "Both"
#include "proxy_files.h"

#include "platform/com.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/unique_hkey.h"

#include <string>
#include <vector>

namespace {

using knobset::platform::UniqueHkey;

HRESULT from_status(LSTATUS status) {
    return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(static_cast<DWORD>(status));
}

std::u16string guid_text(REFGUID guid) {
    OLECHAR text[39];
    StringFromGUID2(guid, text, 39);
    return text;
}

// ASCII names as the proxy files keep them; the ANSI code page covers them.
std::u16string widen(const char* name) {
    const int size = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
    std::u16string wide(static_cast<std::size_t>(size > 0 ? size : 1), u'\0');
    if (size > 0) {
        MultiByteToWideChar(CP_ACP, 0, name, -1, wide.data(), size);
    }
    wide.pop_back();
    return wide;
}

HRESULT set_text(HKEY key, const WCHAR* valueName, const std::u16string& text) {
    return from_status(RegSetValueExW(key, valueName, 0, REG_SZ,
                                      reinterpret_cast<const BYTE*>(text.c_str()),
                                      static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR))));
}

// Creates (or opens) root\path and sets its default value.
HRESULT write_key(HKEY root, const std::u16string& path, const std::u16string& text,
                  UniqueHkey* keep = nullptr) {
    UniqueHkey key;
    if (LSTATUS status = RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                         KEY_WRITE, nullptr, key.Put(), nullptr);
        status != ERROR_SUCCESS) {
        return from_status(status);
    }
    const HRESULT result = set_text(key.Get(), nullptr, text);
    if (keep) {
        *keep = std::move(key);
    }
    return result;
}

HRESULT register_interface(const ProxyInterfaceInfo& entry, const std::u16string& classText) {
    const std::u16string key = u"Interface\\" + guid_text(*entry.piid);
    if (HRESULT result = write_key(HKEY_CLASSES_ROOT, key, widen(entry.pName)); FAILED(result)) {
        return result;
    }
    const auto count = std::to_string(entry.cMethods);
    if (HRESULT result = write_key(HKEY_CLASSES_ROOT, key + u"\\NumMethods",
                                   std::u16string(count.begin(), count.end()));
        FAILED(result)) {
        return result;
    }
    return write_key(HKEY_CLASSES_ROOT, key + u"\\ProxyStubClsid32", classText);
}

HRESULT module_path(HMODULE module, std::u16string& path) {
    std::vector<WCHAR> buffer(MAX_PATH);
    for (;;) {
        const DWORD size =
            GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (size == 0) {
            return HRESULT_FROM_WIN32(GetLastError());
        }
        if (size < buffer.size()) {
            path.assign(buffer.data(), size);
            return S_OK;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// Another server's registration of the same interface is left alone.
bool registered_for_us(const std::u16string& interfaceKey, const std::u16string& classText) {
    UniqueHkey key;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, (interfaceKey + u"\\ProxyStubClsid32").c_str(), 0,
                      KEY_QUERY_VALUE, key.Put()) != ERROR_SUCCESS) {
        return true;
    }
    OLECHAR text[40] = {};
    DWORD size = sizeof text - sizeof(OLECHAR);
    DWORD type = REG_NONE;
    if (RegQueryValueExW(key.Get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text),
                         &size) != ERROR_SUCCESS ||
        type != REG_SZ) {
        return true;
    }
    CLSID named{};
    CLSID ours{};
    return FAILED(CLSIDFromString(text, &named)) ||
           FAILED(CLSIDFromString(classText.c_str(), &ours)) || named == ours;
}

HRESULT delete_tree(const std::u16string& path) {
    const LSTATUS status = RegDeleteTreeW(HKEY_CLASSES_ROOT, path.c_str());
    return status == ERROR_FILE_NOT_FOUND ? S_OK : from_status(status);
}

// Checks the proxy files and the class that serves them, runs on_interface(entry,
// class text) on every interface of every file up to the first failure, then
// on_class(class text).
template <class OnInterface, class OnClass>
HRESULT visit_proxy_files(const ProxyFileInfo** files, const CLSID* psclsid,
                          OnInterface on_interface, OnClass on_class) {
    const CLSID* served = knobset::rpc::proxy_stub_class(files, psclsid);
    if (!files || !served) {
        return E_INVALIDARG;
    }
    const std::u16string classText = guid_text(*served);
    for (const ProxyFileInfo* const* file = files; *file; ++file) {
        for (USHORT i = 0; i < (*file)->TableSize; ++i) {
            if (HRESULT result = on_interface((*file)->pInterfaces[i], classText); FAILED(result)) {
                return result;
            }
        }
    }
    return on_class(classText);
}

HRESULT register_class(HMODULE module, const std::u16string& classText) {
    std::u16string path;
    if (HRESULT result = module_path(module, path); FAILED(result)) {
        return result;
    }
    const std::u16string classKey = u"CLSID\\" + classText;
    if (HRESULT result = write_key(HKEY_CLASSES_ROOT, classKey, u"PSFactoryBuffer");
        FAILED(result)) {
        return result;
    }
    UniqueHkey server;
    if (HRESULT result =
            write_key(HKEY_CLASSES_ROOT, classKey + u"\\InprocServer32", path, &server);
        FAILED(result)) {
        return result;
    }
    return set_text(server.Get(), u"ThreadingModel", u"Both");
}

} // namespace

HRESULT RPC_ENTRY NdrDllRegisterProxy(HMODULE module, const ProxyFileInfo** files,
                                      const CLSID* psclsid) {
    return visit_proxy_files(
        files, psclsid, register_interface,
        [&](const std::u16string& classText) { return register_class(module, classText); });
}

HRESULT RPC_ENTRY NdrDllUnregisterProxy(HMODULE, const ProxyFileInfo** files,
                                        const CLSID* psclsid) {
    return visit_proxy_files(
        files, psclsid,
        [](const ProxyInterfaceInfo& entry, const std::u16string& classText) {
            const std::u16string key = u"Interface\\" + guid_text(*entry.piid);
            return registered_for_us(key, classText) ? delete_tree(key) : S_OK;
        },
        [](const std::u16string& classText) { return delete_tree(u"CLSID\\" + classText); });
}
