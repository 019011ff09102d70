// One of several installers running at once: registers and unregisters the server
// ROUNDS times, then registers it once more. Exit code 0 when every call answered S_OK;
// otherwise the first failure is written to the standard error.
//   registration_worker SERVER ROUNDS
#include "platform/com.h"
#include "platform/kernel.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using Entry = HRESULT(STDAPICALLTYPE*)();

Entry exported(HMODULE module, const char* name) {
    return reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

bool succeeded(const char* entry, HRESULT result) {
    if (result != S_OK) {
        std::fprintf(stderr, "%s: 0x%08X\n", entry, static_cast<unsigned>(result));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: registration_worker SERVER ROUNDS\n");
        return 2;
    }
    const std::string narrow = argv[1];
    const std::basic_string<WCHAR> file(narrow.begin(), narrow.end());
    const HMODULE server = LoadLibraryW(file.c_str());
    const Entry registerServer = server ? exported(server, "DllRegisterServer") : nullptr;
    const Entry unregisterServer = server ? exported(server, "DllUnregisterServer") : nullptr;
    if (!registerServer || !unregisterServer) {
        std::fprintf(stderr, "cannot load %s\n", argv[1]);
        return 2;
    }
    for (int round = std::atoi(argv[2]); round > 0; --round) {
        if (!succeeded("DllRegisterServer", registerServer()) ||
            !succeeded("DllUnregisterServer", unregisterServer())) {
            return 1;
        }
    }
    return succeeded("DllRegisterServer", registerServer()) ? 0 : 1;
}
