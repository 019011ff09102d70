#include "platform/registry_file.h"

#include "reg_text.h"
#include "store_file.h"

namespace knobset {

RegistryFileStatus registry_file_status() {
    using namespace registry;
    RegistryFileStatus status{store_path(), true, 0, {}};
    const std::string file = follow_links(status.path);
    const auto lock = FileLock::acquire(file, FileLock::Mode::shared);
    const FileContent content = read_store_file(file);
    if (!lock || content.error != ERROR_SUCCESS) {
        status.readable = false;
        status.reason = "cannot read the file";
        return status;
    }
    if (!content.identity) {
        return status;
    }
    Tree tree;
    if (const auto fault = parse_registry_text(content.text, tree)) {
        status.readable = false;
        status.line = fault->line;
        status.reason = fault->reason;
    }
    return status;
}

} // namespace knobset
