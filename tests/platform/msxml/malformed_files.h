// Files whose bytes are not a document: ill-formed or disallowed encodings of characters
// and cut code units. Both DOMs refuse every one; where our DOM places the failure is
// part of the table for the Linux tests.
#pragma once

#include "dom_client.h"
#include "wine_differences.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace knobset::msxml_test {

struct MalformedFile {
    const char* name; // a test name: letters, digits and underscores
    std::string bytes;
    LONG line;
    LONG position; // in UTF-16 code units, from 1
    // The Wine behaviour under which the system's DOM loads the file after all.
    std::optional<knobset::testing::WineDifference> wine_loads = std::nullopt;
};

const std::vector<MalformedFile>& malformed_files();

// Writes bytes to a new file in the temporary folder and removes it again.
class ScratchFile {
public:
    explicit ScratchFile(std::string_view bytes);
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    ~ScratchFile();
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

} // namespace knobset::msxml_test
