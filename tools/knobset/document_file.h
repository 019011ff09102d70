// A document file opened as a reader opens it, before the DOM is given its path: a file
// that is missing, in use by another process or otherwise unreadable is reported as
// such, never as XML that does not parse. The file stays open, shared for reading, while
// the DOM loads it, so that nobody can take it for themselves in between.
#pragma once

#include "platform/files.h"

#include <string>

namespace knobset::tool {

// Owns one open file handle.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() {
        if (is_open()) {
            CloseHandle(handle_);
        }
    }
    HANDLE get() const { return handle_; }
    bool is_open() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

class DocumentFile {
public:
    // Throws Failure (exit_trouble) when the file cannot be opened or read.
    explicit DocumentFile(const std::string& path);

    const std::string& bytes() const { return bytes_; }

private:
    FileHandle file_;
    std::string bytes_;
};

// "cannot read FILE: in use by another process", else "cannot read FILE: REASON" with
// the reason given, or the system's text for result.
[[noreturn]] void throw_unreadable(const std::string& path, HRESULT result,
                                   const std::string& reason = {});

} // namespace knobset::tool
