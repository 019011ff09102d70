// A file this test process holds open without sharing it, as another program (an
// editor saving, a virus scanner) may hold a configuration the tool is asked to read.
// Through the platform's CreateFileW on both targets: on Linux its share modes hold
// between processes too.
#pragma once

#include "platform/files.h"

#include <string>

namespace knobset::tool_test {

// Written with bytes on construction, and removed again on destruction.
class HeldFile {
public:
    HeldFile(std::string path, const std::string& bytes);
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    ~HeldFile();

    bool is_held() const;

private:
    std::string path_;
    HANDLE handle_;
};

} // namespace knobset::tool_test
