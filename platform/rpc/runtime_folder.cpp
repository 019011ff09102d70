#include "runtime_folder.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace knobset::rpc {
namespace {

// The folder at path, made if missing, if it is a real folder of ours; its mode is
// narrowed to 0700 when others may enter.
platform::UniqueDescriptor checked_folder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        return {};
    }
    platform::UniqueDescriptor folder(
        ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (!folder || ::fstat(folder.Get(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != ::geteuid()) {
        return {};
    }
    if ((status.st_mode & 077) != 0 && ::fchmod(folder.Get(), 0700) != 0) {
        return {};
    }
    return folder;
}

bool ours(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::geteuid();
}

} // namespace

bool open_runtime_folder(RuntimeFolder& folder) {
    const std::string uid = std::to_string(::geteuid());
    const std::string runtime = "/run/user/" + uid;
    folder.path = ours(runtime) ? runtime + "/knobset" : "/tmp/knobset-" + uid;
    folder.descriptor = checked_folder(folder.path);
    return static_cast<bool>(folder.descriptor);
}

void remove_abandoned_sockets(const RuntimeFolder& folder, const std::string& prefix) {
    const int listing = ::dup(folder.descriptor.Get());
    if (listing < 0) {
        return;
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> entries(::fdopendir(listing), &::closedir);
    if (!entries) {
        ::close(listing);
        return;
    }
    while (const dirent* entry = ::readdir(entries.get())) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        char* end = nullptr;
        const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
        const bool gone =
            pid > 0 && *end == '-' && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
        struct stat status {};
        if (!gone) {
            continue;
        }
        if (::fstatat(folder.descriptor.Get(), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISSOCK(status.st_mode) && status.st_uid == ::geteuid()) {
            ::unlinkat(folder.descriptor.Get(), entry->d_name, 0);
        }
    }
}

} // namespace knobset::rpc
