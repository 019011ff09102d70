// The fuzz input as a file, for the readers that take a path: one file per process,
// rewritten for every input. It has no name in any folder (the path is its descriptor's
// entry in /proc), so a process that crashes or is killed leaves nothing behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace knobset::fuzz {

class InputFile {
public:
    InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    // Replaces the file's content with the input's bytes.
    void write(const std::uint8_t* data, std::size_t size) const;
    const std::string& path() const { return path_; }

private:
    int descriptor_;
    std::string path_;
};

} // namespace knobset::fuzz
