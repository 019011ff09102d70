#include "store_file.h"

#include "internal/lock_file_wait.h"
#include "platform/kernel.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

namespace knobset::registry {

namespace {

std::string non_empty_env(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

std::string home_folder() {
    if (auto home = non_empty_env("HOME"); !home.empty()) {
        return home;
    }
    const passwd* user = getpwuid(getuid());
    return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "/";
}

std::string folder_of(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Creates the missing folders of path, each private to the user.
bool make_folders(const std::string& folder) {
    struct stat info {};
    if (stat(folder.c_str(), &info) == 0) {
        return S_ISDIR(info.st_mode);
    }
    if (folder != folder_of(folder) && !make_folders(folder_of(folder))) {
        return false;
    }
    return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

FileIdentity identity_of(const struct stat& info) {
    return FileIdentity{info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

class Descriptor {
public:
    explicit Descriptor(int value) : value_(value) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (value_ >= 0) {
            close(value_);
        }
    }
    int get() const { return value_; }
    int release() { return std::exchange(value_, -1); }

private:
    int value_;
};

// Temporaries are "NAME.in-writing-XXXXXX" beside the file they replace.
constexpr std::string_view temporary_infix = ".in-writing-";
constexpr std::size_t temporary_random_length = 6;

std::string name_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A writer makes its temporary only while it holds the file's exclusive lock, and
// renames or removes it before letting go; the kernel drops the lock of a writer that
// dies. So whoever holds the lock may remove every temporary there is: each one is
// left by a writer that was killed mid-write.
void remove_stale_temporaries(const std::string& path) {
    const std::string folder = folder_of(path);
    const std::string prefix = name_of(path) + std::string(temporary_infix);
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(folder.c_str()), closedir);
    if (!listing) {
        return;
    }
    while (const dirent* entry = readdir(listing.get())) {
        const std::string_view name = entry->d_name;
        if (name.size() == prefix.size() + temporary_random_length && name.starts_with(prefix)) {
            unlinkat(dirfd(listing.get()), entry->d_name, 0);
        }
    }
}

// What a replacement keeps of the file now at path: its owner, group and permission
// bits. A new file belongs to whoever owns its folder (a store that root writes for a
// user stays the user's) and is private to them.
struct Ownership {
    uid_t owner;
    gid_t group;
    mode_t mode;
};

std::optional<Ownership> ownership_to_keep(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        return Ownership{info.st_uid, info.st_gid, info.st_mode & 07777};
    }
    if (stat(folder_of(path).c_str(), &info) == 0) {
        return Ownership{info.st_uid, info.st_gid, 0600};
    }
    return std::nullopt;
}

// Only root may give a file away: any other writer meets EPERM, and then the file was its
// own, or is left in the writer's group.
bool give_owner(int descriptor, const Ownership& kept) {
    if (fchown(descriptor, kept.owner, kept.group) == 0) {
        return true;
    }
    return errno == EPERM &&
           (fchown(descriptor, static_cast<uid_t>(-1), kept.group) == 0 || errno == EPERM);
}

// The owner goes first, as a change of owner may clear the set-id bits.
bool give_ownership(int descriptor, const Ownership& kept) {
    return give_owner(descriptor, kept) && fchmod(descriptor, kept.mode) == 0;
}

bool write_all(int descriptor, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = write(descriptor, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

std::string store_path() {
    if (auto path = non_empty_env("KNOBSET_REGISTRY"); !path.empty()) {
        return path;
    }
    auto data = non_empty_env("XDG_DATA_HOME");
    if (data.empty() || data.front() != '/') {
        data = home_folder() + "/.local/share";
    }
    return data + "/knobset/registry.reg";
}

std::optional<std::string> follow_links(std::string path) {
    // As many links as the kernel follows in one path.
    constexpr int max_links = 40;
    // Owners of the links passed, other than the caller and root.
    std::vector<uid_t> others;
    for (int link = 0; link < max_links; ++link) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            break; // not a link (or nothing there): the path itself
        }
        if (info.st_uid != geteuid() && info.st_uid != 0) {
            others.push_back(info.st_uid);
        }
        std::vector<char> target(256);
        ssize_t length;
        while ((length = readlink(path.c_str(), target.data(), target.size())) ==
               static_cast<ssize_t>(target.size())) {
            target.resize(target.size() * 2);
        }
        if (length < 0) {
            break;
        }
        std::string next(target.data(), static_cast<std::size_t>(length));
        path = next.starts_with('/') ? next : folder_of(path) + "/" + next;
    }
    if (others.empty()) {
        return path;
    }
    // Another user's link leads only to that user's own file: else whoever may write
    // more than they (root) would write wherever they point.
    struct stat info {};
    const bool theirs =
        lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        std::ranges::all_of(others, [&](uid_t owner) { return owner == info.st_uid; });
    return theirs ? std::optional(path) : std::nullopt;
}

bool FileIdentity::operator==(const FileIdentity& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

std::optional<FileLock> FileLock::acquire(const std::string& storePath, Mode mode, DWORD& error) {
    const std::string lockPath = storePath + ".lock";
    error = mode == Mode::exclusive ? ERROR_CANTWRITE : ERROR_CANTREAD;
    if (mode == Mode::exclusive && !make_folders(folder_of(storePath))) {
        return std::nullopt;
    }
    Descriptor lock(open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (lock.get() < 0 && mode == Mode::shared) {
        // A folder we may not write to still has a store we may read.
        error = ERROR_SUCCESS;
        return FileLock(-1);
    }
    if (lock.get() < 0) {
        return std::nullopt;
    }
    // The lock belongs to the store's owner, who must be able to take it after us.
    if (const auto kept = ownership_to_keep(storePath)) {
        give_owner(lock.get(), *kept);
    }
    // Bounded: a holder that is stopped must not hang every reader and writer of the store.
    // The wait is the named mutexes' one, which a holder taking the lock again at once
    // cannot starve.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const win32::LockFileWait waited = win32::wait_for_lock_file(
        lock.get(), mode == Mode::exclusive ? LOCK_EX : LOCK_SH, deadline);
    if (waited.result != WAIT_OBJECT_0) {
        error = waited.result == WAIT_TIMEOUT ? ERROR_TIMEOUT : error;
        return std::nullopt;
    }
    error = ERROR_SUCCESS;
    // The lock may be held by a description of its own; the one opened here goes then.
    if (waited.holder != lock.get()) {
        return FileLock(waited.holder);
    }
    return FileLock(lock.release());
}

FileLock::FileLock(FileLock&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    std::swap(descriptor_, other.descriptor_);
    return *this;
}

FileLock::~FileLock() {
    if (descriptor_ >= 0) {
        close(descriptor_); // also drops the flock
    }
}

FileContent read_store_file(const std::string& path) {
    FileContent content;
    // Not blocking: a FIFO in the file's place must be refused, not waited on.
    Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) {
        if (errno != ENOENT) {
            content.error = ERROR_CANTREAD;
        }
        return content;
    }
    struct stat info {};
    if (fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        content.error = ERROR_CANTREAD;
        return content;
    }
    content.identity = identity_of(info);
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const ssize_t got = read(file.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            content.error = ERROR_CANTREAD;
            return content;
        }
        if (got == 0) {
            return content;
        }
        content.text.append(buffer.data(), static_cast<std::size_t>(got));
    }
}

std::optional<FileIdentity> identify_store_file(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return identity_of(info);
}

DWORD replace_store_file(const std::string& path, const std::string& text, FileIdentity& written) {
    const std::string folder = folder_of(path);
    if (!make_folders(folder)) {
        return ERROR_CANTWRITE;
    }
    remove_stale_temporaries(path);
    std::string temporary = path + std::string(temporary_infix) + "XXXXXX";
    Descriptor file(mkostemp(temporary.data(), O_CLOEXEC));
    if (file.get() < 0) {
        return ERROR_CANTWRITE;
    }
    const auto kept = ownership_to_keep(path);
    struct stat info {};
    const bool complete = kept && give_ownership(file.get(), *kept) &&
                          write_all(file.get(), text) && fsync(file.get()) == 0 &&
                          fstat(file.get(), &info) == 0;
    if (!complete || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return ERROR_CANTWRITE;
    }
    written = identity_of(info);
    // The rename itself survives a crash only once the folder is on disk.
    Descriptor directory(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0) {
        fsync(directory.get());
    }
    return ERROR_SUCCESS;
}

} // namespace knobset::registry
