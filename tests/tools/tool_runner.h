// Runs the built knobset tool as a user would: a child process with arguments, in a
// folder, with its output and exit code collected.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace knobset::tool_test {

struct Outcome {
    int exit_code = -1;
    std::string out;
    std::string err;
};

// folder: the child's current folder ("" keeps the test's own).
Outcome run_tool(const std::vector<std::string>& arguments, const std::string& folder = "");
// The test's log writer, built beside the tool.
Outcome run_log_writer(const std::vector<std::string>& arguments);

// The tool running beside the test until the holder goes, its standard output collected
// in a file.
class BackgroundTool {
public:
    explicit BackgroundTool(const std::vector<std::string>& arguments);
    BackgroundTool(const BackgroundTool&) = delete;
    BackgroundTool& operator=(const BackgroundTool&) = delete;
    ~BackgroundTool();

    // What it has written so far.
    std::string out() const;
    // Waits until its output contains text, or the bound passes; what it wrote by then.
    std::string wait_for(const std::string& text, std::chrono::seconds bound) const;

private:
    struct Process;
    std::unique_ptr<Process> process_;
};

// The folder of the example configurations and that of this test's fixtures, in the
// form the target's file functions take.
std::string examples_folder();
std::string fixtures_folder();
// The project's shared test data (tests/data).
std::string test_data_folder();

std::string read_file(const std::string& path);

} // namespace knobset::tool_test
