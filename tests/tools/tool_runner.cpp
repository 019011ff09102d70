#include "tool_runner.h"

#include <fstream>
#include <sstream>
#include <thread>

namespace knobset::tool_test {

std::string examples_folder() {
    return KNOBSET_EXAMPLES_DIR;
}

std::string fixtures_folder() {
    return KNOBSET_FIXTURES_DIR;
}

std::string test_data_folder() {
    return KNOBSET_TEST_DATA_DIR;
}

std::string BackgroundTool::wait_for(const std::string& text, std::chrono::seconds bound) const {
    const auto end = std::chrono::steady_clock::now() + bound;
    std::string written = out();
    while (written.find(text) == std::string::npos && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        written = out();
    }
    return written;
}

std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace knobset::tool_test
