#include "input_file.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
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

// Without its file every input would read as a missing file: nothing worth fuzzing.
void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

InputFile::InputFile() {
    const std::string name =
        (input_folder() / ("knobset-fuzz-" + std::to_string(getpid()))).string();
    descriptor_ = open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    require(descriptor_ >= 0 && unlink(name.c_str()) == 0);
    path_ = "/proc/self/fd/" + std::to_string(descriptor_);
}

InputFile::~InputFile() {
    close(descriptor_);
}

void InputFile::write(const std::uint8_t* data, std::size_t size) const {
    require(ftruncate(descriptor_, 0) == 0);
    for (std::size_t written = 0; written < size;) {
        const ssize_t wrote =
            pwrite(descriptor_, data + written, size - written, static_cast<off_t>(written));
        require(wrote > 0);
        written += static_cast<std::size_t>(wrote);
    }
}

} // namespace knobset::fuzz
