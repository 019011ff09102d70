#include "document_file.h"

#include "failure.h"
#include "platform/kernel.h"
#include "utf8.h"

namespace knobset::tool {
namespace {

bool in_use(HRESULT result) {
    return result == HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION) ||
           result == HRESULT_FROM_WIN32(ERROR_LOCK_VIOLATION);
}

[[noreturn]] void throw_last_error(const std::string& path) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
        throw Failure(exit_trouble, path + ": no such file");
    }
    throw_unreadable(path, HRESULT_FROM_WIN32(error));
}

// Refuses a folder before opening it: opening one fails with a less telling error.
HANDLE open_for_reading(const std::string& path) {
    const Wide file = from_utf8(path);
    const DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        throw Failure(exit_trouble, path + ": is a folder, not a file");
    }
    // Shared as editors share: others may read and write, but a holder that shares
    // nothing keeps us out, and we keep it out until the DOM has read the file.
    return CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

} // namespace

DocumentFile::DocumentFile(const std::string& path) : file_(open_for_reading(path)) {
    if (!file_.is_open()) {
        throw_last_error(path);
    }
    char buffer[16384];
    DWORD read = 0;
    do {
        if (!ReadFile(file_.get(), buffer, sizeof buffer, &read, nullptr)) {
            throw_last_error(path);
        }
        bytes_.append(buffer, read);
    } while (read > 0);
}

void throw_unreadable(const std::string& path, HRESULT result, const std::string& reason) {
    const std::string why = in_use(result)   ? "in use by another process"
                            : reason.empty() ? system_text(result)
                                             : reason;
    throw Failure(exit_trouble, "cannot read " + path + ": " + why);
}

} // namespace knobset::tool
