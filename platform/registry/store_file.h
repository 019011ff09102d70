// The file behind the store: where it lives, its lock, and whole-file reads and
// replacements (write a temporary file, then rename it over the old one).
#pragma once

#include "platform/types.h"

#include <optional>
#include <string>

#include <sys/stat.h>

namespace knobset::registry {

// $KNOBSET_REGISTRY, else $XDG_DATA_HOME/knobset/registry.reg, else
// ~/.local/share/knobset/registry.reg; read afresh on every call.
std::string store_path();

// The file path names once its links are followed: a store kept elsewhere through a
// link is read, locked and replaced there, and the link stays.
std::string follow_links(std::string path);

// Which file a read saw; a rename or rewrite changes it.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    bool operator==(const FileIdentity& other) const;
};

// An flock on the companion "PATH.lock", held until destruction. Every writer of a
// file holds its exclusive lock.
class FileLock {
public:
    enum class Mode { shared, exclusive };
    // Exclusive locks create the folders they need. A shared lock on a store whose
    // folder does not exist locks nothing, as there is nothing to read.
    static std::optional<FileLock> acquire(const std::string& storePath, Mode mode);

    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    ~FileLock();

private:
    explicit FileLock(int descriptor) : descriptor_(descriptor) {}
    int descriptor_;
};

struct FileContent {
    DWORD error = ERROR_SUCCESS;          // ERROR_CANTREAD when the file is unreadable
    std::optional<FileIdentity> identity; // none: there is no file (an empty store)
    std::string text;
};
FileContent read_store_file(const std::string& path);

// The identity of the file now at path, or none when there is none.
std::optional<FileIdentity> identify_store_file(const std::string& path);

// Replaces the file whole, keeping its permission bits; on failure (ERROR_CANTWRITE) the
// old file is untouched. Call only under the file's exclusive lock: it clears away the
// temporaries of writers that died.
DWORD replace_store_file(const std::string& path, const std::string& text, FileIdentity& written);

} // namespace knobset::registry
