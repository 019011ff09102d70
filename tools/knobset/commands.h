// The tool's commands. Each returns the exit code or throws Failure.
#pragma once

#include "arguments.h"

#include <string_view>

namespace knobset::tool {

int run_show(const Arguments& arguments);
int run_get(const Arguments& arguments);
int run_check(const Arguments& arguments);
int run_register(const Arguments& arguments);
int run_unregister(const Arguments& arguments);
int run_version(const Arguments& arguments);
int run_log(const Arguments& arguments);
// Loads a configuration, hands it to the parent that started it and serves it until the
// parent closes its input.
int run_serve(const Arguments& arguments);
inline constexpr std::string_view serve_command = "serve-configuration";

// Standard output, byte for byte.
void write_out(std::string_view text);

} // namespace knobset::tool
