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

// Standard output, byte for byte.
void write_out(std::string_view text);

} // namespace knobset::tool
