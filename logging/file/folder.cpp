#include "logging/file/folder.h"

#include "logging/host_paths.h"
#include "platform/crt.h"
#include "platform/files.h"
#include "platform/shell.h"

namespace Jotter::File {

namespace {

using PathBuffer = WCHAR[MAX_PATH];

// Texts that do not fit a path buffer are not cut: a cut path names another folder.
bool Fits(const WideString& text) {
    return text.size() < MAX_PATH;
}

bool IsFolder(const WCHAR* path) {
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool Desktop(WideString& folder) {
    PathBuffer path = {};
    if (!SHGetSpecialFolderPathW(nullptr, path, CSIDL_DESKTOPDIRECTORY, TRUE)) {
        return false;
    }
    PathRemoveBackslashW(path);
    PathAddBackslashW(path);
    folder = path;
    return true;
}

// A file of that name is no folder: the host's folder is used instead.
bool BelowHost(const WideString& location, const WideString& hostFolder, WideString& folder) {
    PathBuffer path = {};
    if (!Fits(hostFolder)) {
        return false;
    }
    wcsncpy_s(path, MAX_PATH, hostFolder.c_str(), _TRUNCATE);
    if (!PathAppendW(path, location.c_str())) {
        return false;
    }
    PathRemoveBackslashW(path);
    if (!IsFolder(path)) {
        SHCreateDirectoryExW(nullptr, path, nullptr);
        if (!IsFolder(path)) {
            return false;
        }
    }
    if (PathAddBackslashW(path) == nullptr) {
        return false;
    }
    folder = path;
    return true;
}

bool ExistingPath(const WideString& location, WideString& folder) {
    PathBuffer path = {};
    if (!Fits(location)) {
        return false;
    }
    wcsncpy_s(path, MAX_PATH, location.c_str(), _TRUNCATE);
    PathRemoveBackslashW(path);
    const DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return false;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        PathAddBackslashW(path);
        folder = path;
    } else {
        folder = FolderOf(path);
    }
    return true;
}

} // namespace

WideString ResolveFolder(const WideString& location, const WideString& hostFolder) {
    WideString folder;
    if (location == OLESTR("desktop")) {
        if (Desktop(folder)) {
            return folder;
        }
    } else if (location.empty() || location == OLESTR("current")) {
        // the host's folder
    } else if (location.front() == OLESTR('.')) {
        if (BelowHost(location, hostFolder, folder)) {
            return folder;
        }
    } else if (ExistingPath(location, folder)) {
        return folder;
    }
    return hostFolder.empty() ? hostFolder : WithOneSeparator(hostFolder);
}

} // namespace Jotter::File
