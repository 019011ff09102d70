// The edges of the process that differ between the targets: arguments, standard
// output, and where the registry lives.
#pragma once

#include <string>
#include <vector>

namespace knobset::tool {

// The command-line arguments after the program name, as UTF-8.
std::vector<std::string> arguments_as_utf8(int argc, char** argv);

// Standard output and error take bytes as written (no line-end translation).
void write_bytes_unchanged();

// Makes every later registry call of this process use the registry file at path.
// False where the registry is the system's and cannot be redirected.
bool use_registry_file(const std::string& path);

// Ends the process that served a configuration, once its parent is done. The runtime's
// threads may still be finishing the parent's last releases: on Linux the process ends
// without the static destructors those threads could still be using.
[[noreturn]] void end_serving_process(int code);

// Why the registry cannot be read ("PATH:LINE: reason"); empty when it can.
std::string registry_problem();

} // namespace knobset::tool
