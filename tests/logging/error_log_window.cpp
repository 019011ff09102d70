#include "error_log_window.h"

#include "logging/error_log_io.h"
#include "logging/host_paths.h"
#include "test_support.h"

#include <regex>

namespace JotterTest {

namespace {

void Read(const std::filesystem::path& path, ErrorLogWindow& window) {
    static const std::regex record(
        R"(\[\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\.\d{3}\]\[([0-9A-F]+)\]\[[0-9A-F]{8}\] (.*))");
    static const std::regex numbered(R"(P(\d+) seq (\d{6}) x{60} end)");
    const std::string rule(79, '-');
    for (const std::string& line : SplitLines(ReadBytes(path))) {
        std::smatch parts;
        if (!std::regex_match(line, parts, record)) {
            window.torn.push_back(line);
            continue;
        }
        const std::string text = parts[2];
        std::smatch numbers;
        if (std::regex_match(text, numbers, numbered)) {
            window.sequences[std::stoi(numbers[1])].push_back(std::stoi(numbers[2]));
        } else if (text.find("jotter_host") != std::string::npos) {
            ++window.banners[parts[1]];
        } else if (text != rule) {
            window.strangers.push_back(line);
        }
    }
}

} // namespace

ErrorLogWindow ReadErrorLogWindow(const std::filesystem::path& file) {
    ErrorLogWindow window;
    Read(file.string() + ".bak", window);
    Read(file, window);
    return window;
}

std::string RunProblem(const std::vector<int>& sequence, int last) {
    const int first = last + 1 - static_cast<int>(sequence.size());
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        if (sequence[i] != first + static_cast<int>(i)) {
            return "record " + std::to_string(first + static_cast<int>(i)) + " expected, " +
                   std::to_string(sequence[i]) + " found";
        }
    }
    return {};
}

LONG WriteAlone(const std::filesystem::path& file, const char* text, DWORD limit) {
    Jotter::CReferencePtr<Jotter::ILogIO> sink(
        new Jotter::COutputErrorLogIO(Wide(file).c_str(), limit, false));
    return sink->Write(Wide(text).c_str());
}

std::filesystem::path TestProgram(const char* stem) {
    const std::filesystem::path self(Jotter::HostExecutablePath());
    return self.parent_path() / (stem + self.extension().string());
}

} // namespace JotterTest
