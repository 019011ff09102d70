// A host whose threads never joined COM unless it says so: log statements through the
// module logger from such threads, or while the configuration file is held by the host.
#include "logging/levels.h"
#include "logging/logger.h"
#include "platform/com.h"
#include "platform/files.h"

#include <string>
#include <thread>

namespace {

using namespace Jotter;

void Statement(int number) {
    TextBuilder message;
    message << g_levelTags[kLevelError] << " statement " << number;
    WriteStatement(&g_moduleLogger, message, kLevelError, "apartment_host", number);
}

// Each statement on a thread of its own: without COM, in the multithreaded apartment,
// and without COM again.
void Threads() {
    std::thread(Statement, 0).join();
    std::thread([] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        Statement(1);
        CoUninitialize();
    }).join();
    std::thread(Statement, 2).join();
}

// Statements 0 and 1 while the host holds file for itself, statement 2 after it let go.
int Held(const char* file) {
    TextBuilder name;
    name << file;
    const HANDLE held = CreateFileW(name.Text().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) {
        return 4;
    }
    Statement(0);
    Statement(1);
    CloseHandle(held);
    Statement(2);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const CModuleLogger moduleLogger;
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "threads" && argc == 2) {
        Threads();
        return 0;
    }
    if (command == "held" && argc == 3) {
        return Held(argv[2]);
    }
    return 2;
}
