#include "lock_folder.h"

#include "platform/kernel.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace knobset::win32 {
namespace {

constexpr std::size_t longest_escaped_name = 200;

bool kept_as_is(char character) {
    return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
           (character >= '0' && character <= '9') || character == '-' || character == '_';
}

void append_hex(std::string& text, std::uint64_t value, int digits) {
    static constexpr char hex[] = "0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        text.push_back(hex[(value >> shift) & 0xF]);
    }
}

std::uint64_t fnv1a(std::string_view bytes, std::uint64_t seed) {
    std::uint64_t hash = seed;
    for (const char byte : bytes) {
        hash = (hash ^ static_cast<unsigned char>(byte)) * 0x100000001B3ull;
    }
    return hash;
}

// The user's home folder from the password database, never from the environment; empty
// when there is none.
std::string home_folder() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 4096);
    passwd entry{};
    passwd* found = nullptr;
    while (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
        buffer.resize(buffer.size() * 2);
    }
    return found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/'
               ? std::string(found->pw_dir)
               : std::string();
}

using Clock = std::chrono::steady_clock;

// How long a lock file this process holds open is trusted without looking at the disk.
constexpr auto trusted_for = std::chrono::seconds(1);
// Lock files of names no mutex uses any more are closed beyond this many.
constexpr std::size_t most_kept_open = 32;

class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        Descriptor(std::move(other)).swap(*this);
        return *this;
    }
    void swap(Descriptor& other) noexcept { std::swap(fd_, other.fd_); }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
};

// The lock file's first byte in shared memory, so that marking it costs no system call.
class Mark {
public:
    explicit Mark(int fd) {
        struct stat status {};
        // The byte must lie inside the file, or touching it faults.
        if (::fstat(fd, &status) != 0 || (status.st_size < 1 && ::ftruncate(fd, 1) != 0)) {
            return;
        }
        void* mapped = ::mmap(nullptr, 1, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (mapped != MAP_FAILED) {
            byte_ = static_cast<char*>(mapped);
        }
    }
    ~Mark() {
        if (byte_ != nullptr) {
            ::munmap(byte_, 1);
        }
    }
    Mark(const Mark&) = delete;
    Mark& operator=(const Mark&) = delete;
    char* get() const { return byte_; }

private:
    char* byte_ = nullptr;
};

struct LockFile {
    explicit LockFile(int fd) : descriptor(fd), checked(Clock::now()), mark(fd) {}

    Descriptor descriptor;
    int users = 0;
    Clock::time_point checked;
    Mark mark;
};

// Every error-log record creates its mutex afresh; the folder check and the lock file's
// open and close would be most of its system calls. Lock files stay open here instead,
// and are looked at again once they have been trusted for a while: a folder or file that
// was replaced, removed or opened up is then checked and opened anew.
class LockFiles {
public:
    LockFiles() {
        pthread_atfork(&LockFiles::before_fork, &LockFiles::after_fork_in_parent,
                       &LockFiles::after_fork_in_child);
    }

    bool usable(const std::string& name) {
        std::lock_guard guard(lock_);
        forget_after_fork();
        return trusted(name) != nullptr || check_folder();
    }

    LockFileUse acquire(const std::string& name) {
        std::lock_guard guard(lock_);
        forget_after_fork();
        LockFile* file = trusted(name);
        if (file == nullptr) {
            file = recheck_or_open(name);
        }
        if (file == nullptr) {
            return {};
        }
        ++file->users;
        return {file->descriptor.get(), file->mark.get()};
    }

    void release(int fd) {
        std::lock_guard guard(lock_);
        const auto found = open_.find(fd);
        if (found == open_.end()) {
            return;
        }
        if (--found->second->users == 0 && !is_current(fd)) {
            open_.erase(found);
        }
    }

    static LockFiles& instance();

private:
    static void before_fork() { instance().lock_.lock(); }
    static void after_fork_in_parent() { instance().lock_.unlock(); }
    static void after_fork_in_child() {
        // A descriptor shared with the parent shares its flock too: the child needs its own.
        instance().forked_ = true;
        instance().lock_.unlock();
    }

    void forget_after_fork() {
        if (forked_) {
            forked_ = false;
            forget_lock_files();
        }
    }

    LockFile* trusted(const std::string& name) {
        const auto found = current_.find(name);
        if (found == current_.end()) {
            return nullptr;
        }
        LockFile& file = *open_.at(found->second);
        return Clock::now() - file.checked < trusted_for ? &file : nullptr;
    }

    LockFile* recheck_or_open(const std::string& name) {
        if (!check_folder()) {
            return nullptr;
        }
        if (const auto found = current_.find(name); found != current_.end()) {
            LockFile& file = *open_.at(found->second);
            struct stat status {};
            if (::fstat(file.descriptor.get(), &status) == 0 && status.st_nlink > 0) {
                file.checked = Clock::now();
                return &file;
            }
            stop_using(found);
        }
        const int fd =
            ::openat(folder_.get(), name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        if (current_.size() >= most_kept_open) {
            close_unused();
        }
        auto file = std::make_unique<LockFile>(fd);
        LockFile* added = file.get();
        open_.emplace(fd, std::move(file));
        current_.emplace(name, fd);
        return added;
    }

    // The folder at the path now, checked as on first use; lock files opened in another
    // folder than this one are no longer handed out.
    bool check_folder() {
        Descriptor checked(open_lock_folder());
        struct stat status {};
        if (checked.get() < 0 || ::fstat(checked.get(), &status) != 0) {
            return false;
        }
        if (folder_.get() < 0 || status.st_dev != folder_device_ ||
            status.st_ino != folder_inode_) {
            forget_lock_files();
            folder_ = std::move(checked);
            folder_device_ = status.st_dev;
            folder_inode_ = status.st_ino;
        }
        return true;
    }

    bool is_current(int fd) const {
        for (const auto& [name, current_fd] : current_) {
            if (current_fd == fd) {
                return true;
            }
        }
        return false;
    }

    void stop_using(std::map<std::string, int>::iterator entry) {
        const auto file = open_.find(entry->second);
        current_.erase(entry);
        if (file->second->users == 0) {
            open_.erase(file);
        }
    }

    void forget_lock_files() {
        while (!current_.empty()) {
            stop_using(current_.begin());
        }
    }

    void close_unused() {
        for (auto entry = current_.begin(); entry != current_.end();) {
            const auto next = std::next(entry);
            if (open_.at(entry->second)->users == 0) {
                stop_using(entry);
            }
            entry = next;
        }
    }

    std::mutex lock_;
    bool forked_ = false;
    Descriptor folder_;
    dev_t folder_device_ = 0;
    ino_t folder_inode_ = 0;
    // Every lock file open, also those still used by a mutex after being replaced.
    std::unordered_map<int, std::unique_ptr<LockFile>> open_;
    // The lock file handed out for each name.
    std::map<std::string, int> current_;
};

// Never destroyed: a mutex may go after this library's statics are gone.
LockFiles& LockFiles::instance() {
    static auto* const files = new LockFiles;
    return *files;
}

} // namespace

bool lock_folder_usable(const std::string& lock_file_name) {
    return LockFiles::instance().usable(lock_file_name);
}

LockFileUse acquire_lock_file(const std::string& lock_file_name) {
    return LockFiles::instance().acquire(lock_file_name);
}

void release_lock_file(int lock_file) {
    LockFiles::instance().release(lock_file);
}

int open_private_folder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
        return -1;
    }
    Descriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    const bool ours = folder.get() >= 0 && ::fstat(folder.get(), &status) == 0 &&
                      S_ISDIR(status.st_mode) && status.st_uid == ::geteuid();
    if (!ours || ((status.st_mode & 077) != 0 && ::fchmod(folder.get(), 0700) != 0)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return -1;
    }
    return folder.release();
}

int open_lock_folder() {
    const std::string uid = std::to_string(::geteuid());
    // The session folder is only used when it is ours; it is not created here.
    const std::string session = "/run/user/" + uid;
    struct stat status {};
    if (::lstat(session.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
        status.st_uid == ::geteuid() && (status.st_mode & 022) == 0) {
        if (const int folder = open_private_folder(session + "/knobset"); folder >= 0) {
            return folder;
        }
    }
    if (const int folder = open_private_folder("/tmp/knobset-" + uid); folder >= 0) {
        return folder;
    }
    // Another user can take the name in /tmp first; the home folder is ours alone.
    const std::string home = home_folder();
    if (home.empty()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return -1;
    }
    return open_private_folder(home + "/.knobset");
}

std::string lock_file_name(std::u16string_view mutex_name) {
    std::string name = "mutex-";
    for (const char16_t unit : mutex_name) {
        if (unit < 0x80 && kept_as_is(static_cast<char>(unit))) {
            name.push_back(static_cast<char>(unit));
        } else {
            name.push_back('%');
            append_hex(name, unit, 4);
        }
    }
    if (name.size() <= longest_escaped_name) {
        return name;
    }
    const std::string_view units(reinterpret_cast<const char*>(mutex_name.data()),
                                 mutex_name.size() * sizeof(char16_t));
    std::string hashed = "mutex-hash-";
    append_hex(hashed, fnv1a(units, 0xCBF29CE484222325ull), 16);
    append_hex(hashed, fnv1a(units, 0x84222325CBF29CE4ull), 16);
    return hashed;
}

} // namespace knobset::win32
