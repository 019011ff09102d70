// The fuzz input as a file, for the readers that take a path: one file per process,
// rewritten for every input and removed when the process ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace knobset::fuzz {

class InputFile {
public:
    explicit InputFile(const char* extension);
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    // Replaces the file's content with the input's bytes.
    void write(const std::uint8_t* data, std::size_t size) const;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

} // namespace knobset::fuzz
