// Everything a host can read from a configuration, as text: each method's result code,
// its values, what a failed call leaves in its out-pointer and the error information it
// sets. Run in process and through proxies, the two texts must be equal.
#pragma once

#include "Knobset.h"

#include <string>

namespace knobset::test {

// nullOutPointers adds the calls with a null [out] pointer (and Next's missing count),
// which a proxy may refuse itself with a code of its own.
std::string walk(ITrnKnobset* configuration, bool nullOutPointers = true);

} // namespace knobset::test
