#include "process.h"

#include "platform/unique_memory.h"
#include "utf8.h"

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

namespace knobset::tool {

// The narrow argv is in the ANSI code page; the wide command line has every character.
std::vector<std::string> arguments_as_utf8(int, char**) {
    int count = 0;
    const platform::UniqueLocalMemory<LPWSTR> words(CommandLineToArgvW(GetCommandLineW(), &count));
    std::vector<std::string> arguments;
    for (int i = 1; words && i < count; ++i) {
        arguments.push_back(to_utf8(words.Get()[i]));
    }
    return arguments;
}

void write_bytes_unchanged() {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

bool use_registry_file(const std::string&) {
    return false;
}

void end_serving_process(int code) {
    std::exit(code);
}

std::string registry_problem() {
    return {};
}

} // namespace knobset::tool
