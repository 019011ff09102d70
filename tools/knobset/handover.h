// How the child of --out-of-process hands its configuration to the parent: one line
// "CODE SIZE", then SIZE bytes. Code 0: the configuration marshalled for another process
// on this machine; otherwise the exit code and the message the child would have failed with.
#pragma once

#include "knobset/host.h"

#include <string>
#include <string_view>

namespace knobset::tool {

std::string handover_frame(int code, std::string_view bytes);

// MSHCTX_LOCAL, MSHLFLAGS_NORMAL. Throws knobset::Error.
std::string marshalled(ITrnKnobset* configuration);
knobset::Configuration unmarshalled(const std::string& bytes);

} // namespace knobset::tool
