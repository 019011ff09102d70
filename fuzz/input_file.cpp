#include "input_file.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace knobset::fuzz {

namespace {

// A file rewritten for every input belongs in memory: on a disk each truncation costs
// milliseconds, a hundred times the parse.
std::filesystem::path input_folder() {
    std::error_code error;
    if (std::filesystem::is_directory("/dev/shm", error)) {
        return "/dev/shm";
    }
    return std::filesystem::temp_directory_path();
}

} // namespace

InputFile::InputFile(const char* extension)
    : path_((input_folder() / ("knobset-fuzz-" + std::to_string(getpid()) + extension)).string()) {}

InputFile::~InputFile() {
    std::remove(path_.c_str());
}

void InputFile::write(const std::uint8_t* data, std::size_t size) const {
    std::ofstream file(path_, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!file.flush()) {
        // Every input would be read as a missing file: nothing worth fuzzing.
        std::abort();
    }
}

} // namespace knobset::fuzz
