// Modules are the dynamic loader's libraries; a module handle is the handle dlopen gives,
// and the executable is the loader's handle for the main program.
#include "platform/kernel.h"
#include "platform/utf8.h"

#include <climits>
#include <cstdlib>
#include <string>

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

namespace knobset::win32 {
namespace {

HMODULE module_of(void* handle) {
    return static_cast<HMODULE>(handle);
}

// A link target that fills the buffer may have been cut: read it again into a larger one.
std::string executable_path() {
    std::string path(PATH_MAX, '\0');
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
        if (length <= 0) {
            return {};
        }
        if (static_cast<std::size_t>(length) < path.size()) {
            path.resize(static_cast<std::size_t>(length));
            return path;
        }
        path.assign(path.size() * 2, '\0');
    }
}

// The loader names a library by the path it was found at, which need not be absolute.
std::string library_path(HMODULE module) {
    link_map* map = nullptr;
    if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
        return {};
    }
    if (map->l_name == nullptr || map->l_name[0] == '\0') {
        return executable_path();
    }
    if (char* absolute = realpath(map->l_name, nullptr)) {
        std::string path(absolute);
        std::free(absolute);
        return path;
    }
    return map->l_name;
}

void* main_program() {
    return dlopen(nullptr, RTLD_LAZY);
}

// A reference to the library that holds `address`, if it is loaded.
void* library_containing(const void* address, int extraFlags) {
    Dl_info info{};
    link_map* map = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 ||
        map == nullptr) {
        return nullptr;
    }
    if (map->l_name == nullptr || map->l_name[0] == '\0') {
        return main_program();
    }
    return dlopen(map->l_name, RTLD_LAZY | RTLD_NOLOAD | extraFlags);
}

// A reference to the loaded library named `name` (or the executable for no name).
void* library_named(LPCWSTR name, int extraFlags) {
    if (name == nullptr) {
        return main_program();
    }
    const std::string path = unicode::utf8_from_utf16(name);
    return dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD | extraFlags);
}

} // namespace
} // namespace knobset::win32

using namespace knobset::win32;

extern "C" {

DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
    const std::string path = module == nullptr ? executable_path() : library_path(module);
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    const std::u16string wide = knobset::unicode::utf16_from_utf8(path);
    if (size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Too small a buffer gets as much as fits, still terminated, and the buffer's size.
    if (wide.size() >= size) {
        wide.copy(fileName, size - 1);
        fileName[size - 1] = u'\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    wide.copy(fileName, wide.size());
    fileName[wide.size()] = u'\0';
    return static_cast<DWORD>(wide.size());
}

HMODULE WINAPI GetModuleHandleW(LPCWSTR moduleName) {
    void* handle = library_named(moduleName, 0);
    if (handle == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // The answer carries no reference of its own.
    dlclose(handle);
    return module_of(handle);
}

BOOL WINAPI GetModuleHandleExW(DWORD flags, LPCWSTR moduleName, HMODULE* module) {
    constexpr DWORD known = GET_MODULE_HANDLE_EX_FLAG_PIN |
                            GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT |
                            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS;
    const bool pin = (flags & GET_MODULE_HANDLE_EX_FLAG_PIN) != 0;
    const bool unchanged = (flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT) != 0;
    if (module == nullptr || (flags & ~known) != 0 || (pin && unchanged)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *module = nullptr;
    const int extraFlags = pin ? RTLD_NODELETE : 0;
    void* handle = (flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) != 0
                       ? library_containing(moduleName, extraFlags)
                       : library_named(moduleName, extraFlags);
    if (handle == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    if (unchanged) {
        dlclose(handle);
    }
    *module = module_of(handle);
    return TRUE;
}

HMODULE WINAPI LoadLibraryW(LPCWSTR fileName) {
    if (fileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::string path = knobset::unicode::utf8_from_utf16(fileName);
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
    }
    return module_of(handle);
}

BOOL WINAPI FreeLibrary(HMODULE module) {
    if (module == nullptr || dlclose(module) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName) {
    // Names whose pointer value is below 64 Ki are ordinals, which ELF has no notion of.
    if (reinterpret_cast<ULONG_PTR>(procName) < 0x10000) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    void* handle = module == nullptr ? main_program() : module;
    void* symbol = dlsym(handle, procName);
    if (symbol == nullptr) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

} // extern "C"
