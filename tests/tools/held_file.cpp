#include "held_file.h"

#include <cstdio>
#include <fstream>
#include <utility>

namespace knobset::tool_test {
namespace {

// The file names the tests use are ASCII.
std::basic_string<WCHAR> widened(const std::string& text) {
    return {text.begin(), text.end()};
}

} // namespace

HeldFile::HeldFile(std::string path, const std::string& bytes) : path_(std::move(path)) {
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes;
    handle_ = CreateFileW(widened(path_).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

HeldFile::~HeldFile() {
    if (is_held()) {
        CloseHandle(handle_);
    }
    std::remove(path_.c_str());
}

bool HeldFile::is_held() const {
    return handle_ != INVALID_HANDLE_VALUE;
}

} // namespace knobset::tool_test
