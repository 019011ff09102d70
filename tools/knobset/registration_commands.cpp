#include "commands.h"
#include "failure.h"
#include "knobset/host/configuration.h"
#include "server_library.h"

namespace knobset::tool {
namespace {

int run_entry(const Arguments& arguments, const char* entry, const char* done) {
    expect_operands(arguments, 0, 1);
    const std::string path = server_path(arguments.operands.empty() ? "" : arguments.operands[0]);
    const Apartment apartment;
    const LoadedLibrary library(path);
    if (const HRESULT result = library.call(entry); FAILED(result)) {
        throw Failure(exit_trouble,
                      std::string(entry) + " of " + path + " failed: " + describe(result));
    }
    write_out(std::string(done) + " " + library.file_name() + "\n");
    return exit_success;
}

} // namespace

int run_register(const Arguments& arguments) {
    return run_entry(arguments, "DllRegisterServer", "registered");
}

int run_unregister(const Arguments& arguments) {
    return run_entry(arguments, "DllUnregisterServer", "unregistered");
}

} // namespace knobset::tool
