// Writing error records and reading back what several writers left in an error log: its
// backup, then the file, read as records.
#pragma once

#include "platform/types.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace JotterTest {

struct ErrorLogWindow {
    // Lines that are not one whole error record.
    std::vector<std::string> torn;
    // Writer number → the sequence numbers of its records, in file order. The records
    // are those of the errorlog command of jotter_host: "P<writer> seq <number> x... end".
    std::map<int, std::vector<int>> sequences;
    // Process id → the number of banners (host path lines) it wrote.
    std::map<std::string, int> banners;
    // Lines that are neither a writer's record nor part of a banner.
    std::vector<std::string> strangers;
};

ErrorLogWindow ReadErrorLogWindow(const std::filesystem::path& file);

// Empty when the writer's records are a run without gap or repeat that ends at last;
// otherwise what is wrong.
std::string RunProblem(const std::vector<int>& sequence, int last);

// One record of its own, through a fresh error-log sink: the bytes that reached the file.
LONG WriteAlone(const std::filesystem::path& file, const char* text, DWORD limit = 0xA00000);

// The helper programs beside the test program.
std::filesystem::path TestProgram(const char* stem);

} // namespace JotterTest
