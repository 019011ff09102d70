// How the child of --out-of-process hands its configuration to the parent: one line
// "CODE SIZE", then SIZE bytes. Code 0: the configuration marshalled for another process
// on this machine; otherwise the exit code and the message the child would have failed with.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace knobset::tool {

class ServingProcess;

struct Handover {
    int code;
    std::string bytes;
};

std::string handover_frame(int code, std::string_view bytes);
// nullopt when the child ended before it handed everything over.
std::optional<Handover> read_handover(ServingProcess& server);

} // namespace knobset::tool
