#include "input_file.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace knobset::fuzz {

InputFile::InputFile(const char* extension)
    : path_((std::filesystem::temp_directory_path() /
             ("knobset-fuzz-" + std::to_string(getpid()) + extension))
                .string()) {}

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
