#include "library_table.h"

#include "platform/text.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <mutex>

namespace knobset::com {
namespace {

using DllMainFunction = BOOL (*)(HINSTANCE, DWORD, LPVOID);
using DllGetClassObjectFunction = HRESULT (*)(REFCLSID, REFIID, LPVOID*);
using DllCanUnloadNowFunction = HRESULT (*)();

struct LoadedLibrary {
    void* handle;
    DllMainFunction dllMain; // null when the library has none
    DllGetClassObjectFunction getClassObject;
    DllCanUnloadNowFunction canUnloadNow; // null: the library stays loaded
    unsigned callsInProgress = 0;         // a library is not unloaded while asked
};

// dlsym also searches a library's dependencies; only the library's own entry points
// count, or a dependency's DllMain would be called with the wrong module.
void* own_symbol(void* handle, const char* name) {
    void* symbol = dlsym(handle, name);
    if (!symbol) {
        return nullptr;
    }
    Dl_info info{};
    link_map* map = nullptr;
    if (dladdr(symbol, &info) == 0 || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map ||
        !info.dli_fname || !map->l_name || std::strcmp(info.dli_fname, map->l_name) != 0) {
        return nullptr;
    }
    return symbol;
}

std::string to_utf8(const std::u16string& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string converted(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) {
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                            converted.data(), size, nullptr, nullptr);
    }
    return converted;
}

struct CloseLibrary {
    void operator()(void* handle) const { dlclose(handle); }
};
// A dlopen handle, closed unless the table takes it over.
using OpenedLibrary = std::unique_ptr<void, CloseLibrary>;

class LibraryTable {
public:
    static LibraryTable& instance() {
        // Never destroyed: servers may still be asked while the process exits.
        static auto* table = new LibraryTable;
        return *table;
    }

    // Keeps the library loaded until finish_call.
    HRESULT begin_call(const std::string& path, LoadedLibrary*& library) {
        const std::lock_guard lock(mutex_);
        if (HRESULT result = find_or_load(path, library); FAILED(result)) {
            return result;
        }
        ++library->callsInProgress;
        return S_OK;
    }

    void finish_call(LoadedLibrary& library) {
        const std::lock_guard lock(mutex_);
        --library.callsInProgress;
    }

    // Like the system's loader lock, the table's lock is held while DllMain and
    // DllCanUnloadNow run: they must not activate classes from loaded libraries.
    void free_unused() {
        const std::lock_guard lock(mutex_);
        for (auto it = libraries_.begin(); it != libraries_.end();) {
            if (it->callsInProgress == 0 && it->canUnloadNow && it->canUnloadNow() == S_OK) {
                unload(*it);
                forget_paths_of(&*it);
                it = libraries_.erase(it);
            } else {
                ++it;
            }
        }
    }

private:
    HRESULT find_or_load(const std::string& path, LoadedLibrary*& library) {
        if (auto known = byPath_.find(path); known != byPath_.end()) {
            library = known->second;
            return S_OK;
        }
        OpenedLibrary handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
        if (!handle) {
            return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
        }
        // The same library under another spelling of its path.
        for (auto& loaded : libraries_) {
            if (loaded.handle == handle.get()) {
                byPath_.emplace(path, &loaded);
                library = &loaded;
                return S_OK;
            }
        }
        // Recorded before DllMain runs, so that running out of memory cannot leave an
        // attached library that the table does not know.
        std::list<LoadedLibrary> entry;
        LoadedLibrary& loaded = entry.emplace_back(LoadedLibrary{
            handle.get(), reinterpret_cast<DllMainFunction>(own_symbol(handle.get(), "DllMain")),
            reinterpret_cast<DllGetClassObjectFunction>(
                own_symbol(handle.get(), "DllGetClassObject")),
            reinterpret_cast<DllCanUnloadNowFunction>(
                own_symbol(handle.get(), "DllCanUnloadNow"))});
        if (!loaded.getClassObject) {
            return CO_E_ERRORINDLL;
        }
        const auto known = byPath_.emplace(path, &loaded).first;
        if (loaded.dllMain &&
            !loaded.dllMain(static_cast<HINSTANCE>(loaded.handle), DLL_PROCESS_ATTACH, nullptr)) {
            byPath_.erase(known);
            return HRESULT_FROM_WIN32(ERROR_DLL_INIT_FAILED);
        }
        handle.release();
        libraries_.splice(libraries_.end(), entry);
        library = &loaded;
        return S_OK;
    }

    static void unload(const LoadedLibrary& library) {
        if (library.dllMain) {
            library.dllMain(static_cast<HINSTANCE>(library.handle), DLL_PROCESS_DETACH, nullptr);
        }
        dlclose(library.handle);
    }

    void forget_paths_of(const LoadedLibrary* library) {
        std::erase_if(byPath_, [library](const auto& entry) { return entry.second == library; });
    }

    std::mutex mutex_;
    std::list<LoadedLibrary> libraries_;
    std::map<std::string, LoadedLibrary*> byPath_;
};

} // namespace

HRESULT get_class_object_from(const std::u16string& path, REFCLSID clsid, REFIID riid,
                              void** object) {
    LibraryTable& table = LibraryTable::instance();
    LoadedLibrary* library = nullptr;
    if (HRESULT result = table.begin_call(to_utf8(path), library); FAILED(result)) {
        return result;
    }
    const HRESULT result = library->getClassObject(clsid, riid, object);
    table.finish_call(*library);
    return result;
}

void free_unused_libraries() {
    LibraryTable::instance().free_unused();
}

} // namespace knobset::com
