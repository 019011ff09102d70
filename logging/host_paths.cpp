#include "logging/host_paths.h"

#include "platform/crt.h"
#include "platform/kernel.h"

#include <vector>

namespace Jotter {

namespace {

// Beyond the longest path the system knows a longer buffer cannot help.
constexpr DWORD kLongestPath = 0x10000;

bool IsSeparator(WCHAR character) {
    return character == OLESTR('\\') || character == OLESTR('/');
}

} // namespace

WideString HostExecutablePath() {
    // A path that fills the buffer may have been cut: try again with a larger one.
    std::vector<WCHAR> path(MAX_PATH);
    for (;;) {
        const DWORD size = static_cast<DWORD>(path.size());
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), size);
        if (length == 0) {
            return {};
        }
        if (length < size) {
            return WideString(path.data(), length);
        }
        if (size >= kLongestPath) {
            return {};
        }
        path.assign(static_cast<std::size_t>(size) * 2, 0);
    }
}

PathParts::PathParts(const WCHAR* path) {
    if (path == nullptr) {
        return;
    }
    const std::size_t room = wcslen(path) + 1;
    std::vector<WCHAR> parts[4] = {std::vector<WCHAR>(room), std::vector<WCHAR>(room),
                                   std::vector<WCHAR>(room), std::vector<WCHAR>(room)};
    if (_wsplitpath_s(path, parts[0].data(), room, parts[1].data(), room, parts[2].data(), room,
                      parts[3].data(), room) == 0) {
        drive = parts[0].data();
        folder = parts[1].data();
        name = parts[2].data();
        extension = parts[3].data();
    }
}

WideString FolderOf(const WCHAR* path) {
    const PathParts parts(path);
    return parts.drive + parts.folder;
}

WideString LongPathForm(const WideString& path) {
    if (path.size() < MAX_PATH) {
        return path;
    }
    // That form takes no other separator than the backslash.
    WideString backslashed = path;
    for (WCHAR& character : backslashed) {
        character = IsSeparator(character) ? OLESTR('\\') : character;
    }
    const bool drive = path[1] == OLESTR(':') && IsSeparator(path[2]);
    if (drive) {
        return OLESTR("\\\\?\\") + backslashed;
    }
    const bool network = IsSeparator(path[0]) && IsSeparator(path[1]) && path[2] != OLESTR('?');
    if (network) {
        return OLESTR("\\\\?\\UNC") + backslashed.substr(1);
    }
    return path;
}

WideString WithOneSeparator(WideString folder) {
    const WCHAR separator =
        !folder.empty() && IsSeparator(folder.back()) ? folder.back() : OLESTR('\\');
    while (!folder.empty() && IsSeparator(folder.back())) {
        folder.pop_back();
    }
    return folder + separator;
}

WideString HostExecutableFolder() {
    const WideString folder = FolderOf(HostExecutablePath().c_str());
    return folder.empty() ? folder : WithOneSeparator(folder);
}

} // namespace Jotter
