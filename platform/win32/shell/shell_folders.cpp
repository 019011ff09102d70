// The desktop folder and folder creation.
#include "files/file_errors.h"
#include "files/native_path.h"

#include "platform/kernel.h"
#include "platform/shell.h"
#include "platform/utf8.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace knobset::win32;

namespace {

std::string home_folder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return home;
    }
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found) {
        return found->pw_dir;
    }
    return "/";
}

std::string config_folder(const std::string& home) {
    if (const char* config = std::getenv("XDG_CONFIG_HOME");
        config != nullptr && config[0] == '/') {
        return config;
    }
    return home + "/.config";
}

// XDG_DESKTOP_DIR="$HOME/..." or "/absolute/..." in user-dirs.dirs; nothing else is read.
std::string desktop_folder() {
    const std::string home = home_folder();
    std::ifstream dirs(config_folder(home) + "/user-dirs.dirs");
    const std::string key = "XDG_DESKTOP_DIR=\"";
    for (std::string line; std::getline(dirs, line);) {
        if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') {
            continue;
        }
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.rfind("$HOME", 0) == 0) {
            value = home + value.substr(5);
        }
        if (!value.empty() && value[0] == '/') {
            return value;
        }
    }
    return home == "/" ? "/Desktop" : home + "/Desktop";
}

bool is_folder(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Creates every missing folder of path; ERROR_SUCCESS or why not.
DWORD create_folders(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        return S_ISDIR(status.st_mode) ? ERROR_ALREADY_EXISTS : ERROR_FILE_EXISTS;
    }
    for (std::size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
        const std::string prefix = path.substr(0, at);
        if (!prefix.empty() && prefix.back() != '/' && ::mkdir(prefix.c_str(), 0777) != 0 &&
            errno != EEXIST) {
            return errno == ENOTDIR || errno == ENOENT ? ERROR_PATH_NOT_FOUND
                                                       : win32_error_from_errno(errno);
        }
        if (at == std::string::npos) {
            break;
        }
    }
    return is_folder(path) ? ERROR_SUCCESS : ERROR_PATH_NOT_FOUND;
}

} // namespace

extern "C" {

BOOL WINAPI SHGetSpecialFolderPathW(HWND, LPWSTR path, int csidl, BOOL create) {
    if (path == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    path[0] = u'\0';
    const int folder_id = csidl & ~CSIDL_FLAG_CREATE;
    if (folder_id != CSIDL_DESKTOP && folder_id != CSIDL_DESKTOPDIRECTORY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string folder = desktop_folder();
    if ((create || (csidl & CSIDL_FLAG_CREATE)) && !is_folder(folder)) {
        create_folders(folder);
    }
    if (!is_folder(folder)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    const std::u16string wide = knobset::unicode::utf16_from_utf8(folder);
    if (wide.size() >= MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return FALSE;
    }
    wide.copy(path, wide.size());
    path[wide.size()] = u'\0';
    return TRUE;
}

int WINAPI SHCreateDirectoryExW(HWND, LPCWSTR path, const SECURITY_ATTRIBUTES*) {
    const auto native = native_path(path);
    DWORD result = ERROR_SUCCESS;
    if (!native) {
        result = path == nullptr ? ERROR_BAD_PATHNAME : GetLastError();
    } else if (std::u16string_view(path).size() >= MAX_PATH) {
        result = ERROR_FILENAME_EXCED_RANGE;
    } else if ((*native)[0] != '/') {
        result = ERROR_BAD_PATHNAME;
    } else {
        result = create_folders(*native);
    }
    SetLastError(result);
    return static_cast<int>(result);
}

} // extern "C"
