// The per-user folder of the runtime's sockets: /run/user/<uid>/knobset when
// /run/user/<uid> exists and is ours, else /tmp/knobset-<uid>. It depends on the user id
// alone (never on the environment), is created with mode 0700 and opened without
// following links; a folder that is not ours is never used.
#pragma once

#include "platform/unique_descriptor.h"

#include <string>

namespace knobset::rpc {

struct RuntimeFolder {
    std::string path;
    platform::UniqueDescriptor descriptor; // the checked folder, kept open
};

// False when no usable folder exists or can be made.
bool open_runtime_folder(RuntimeFolder& folder);

// Removes the sockets "<prefix><pid>-..." whose process is gone: a process killed
// outright leaves its socket behind.
void remove_abandoned_sockets(const RuntimeFolder& folder, const std::string& prefix);

} // namespace knobset::rpc
