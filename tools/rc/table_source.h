// The C++ source that carries a script's resources into a module.
#pragma once

#include "script.h"

#include <string>

namespace knobset::rc {

std::string table_source(const Script& script, const std::string& origin);

} // namespace knobset::rc
