#include "platform/registry_file.h"

#include "reg_text.h"
#include "store_file.h"

namespace knobset {

RegistryFileStatus registry_file_status() {
    using namespace registry;
    RegistryFileStatus status{store_path(), true, 0, {}};
    const auto followed = follow_links(status.path);
    if (!followed) {
        status.readable = false;
        status.reason = "a link of another user to a file that is not theirs";
        return status;
    }
    const std::string& file = *followed;
    DWORD lockError = ERROR_SUCCESS;
    const auto lock = FileLock::acquire(file, FileLock::Mode::shared, lockError);
    if (!lock) {
        status.readable = false;
        status.reason = lockError == ERROR_TIMEOUT ? "the file stays locked by another process"
                                                   : "cannot read the file";
        return status;
    }
    const FileContent content = read_store_file(file);
    if (content.error != ERROR_SUCCESS) {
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
