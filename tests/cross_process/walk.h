// Everything a host can read from a configuration, as text: each method's result code,
// its values, what a failed call leaves in its out-pointer and the error information it
// sets. Run in process and through proxies, the two texts must be equal.
#pragma once

#include "Knobset.h"

#include <string>

namespace knobset::test {

std::string walk(ITrnKnobset* configuration);

// Only the values, read by position: what a reader that trusts the server reads.
std::string read_values(ITrnKnobset* configuration);

} // namespace knobset::test
