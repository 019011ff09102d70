#include "process.h"

#include "platform/registry_file.h"

#include <cstdio>
#include <cstdlib>

namespace knobset::tool {

std::vector<std::string> arguments_as_utf8(int argc, char** argv) {
    return {argv + 1, argv + argc};
}

void write_bytes_unchanged() {}

bool use_registry_file(const std::string& path) {
    return setenv("KNOBSET_REGISTRY", path.c_str(), 1) == 0;
}

void end_serving_process(int code) {
    std::fflush(nullptr);
    std::quick_exit(code);
}

std::string registry_problem() {
    const RegistryFileStatus status = registry_file_status();
    if (status.readable) {
        return {};
    }
    std::string where = status.path;
    if (status.line != 0) {
        where += ":" + std::to_string(status.line);
    }
    return where + ": " + status.reason;
}

} // namespace knobset::tool
