#include "runtime_folder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace knobset::rpc {
namespace {

// The folder at path, made if missing, if it is a real folder of ours; its mode is
// narrowed to 0700 when others may enter.
Descriptor checked_folder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        return {};
    }
    Descriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (!folder || ::fstat(folder.get(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != ::geteuid()) {
        return {};
    }
    if ((status.st_mode & 077) != 0 && ::fchmod(folder.get(), 0700) != 0) {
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

} // namespace knobset::rpc
