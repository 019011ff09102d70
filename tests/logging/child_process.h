// Starting, waiting for and killing the test's own helper programs.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace JotterTest {

class ChildProcess {
public:
    // Starts program with arguments in folder (the current folder when empty).
    ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 const std::filesystem::path& folder = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const;
    // The exit code, or -1 when it did not end normally.
    int Wait();
    void Kill();
    // Stops the child where it is, as a debugger would; Kill still ends it.
    void Stop();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace JotterTest
