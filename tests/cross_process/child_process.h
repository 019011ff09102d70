// A helper program run as a child, talked to through its standard input and output.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace knobset::test {

class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& arguments);
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    void write_line(const std::string& line);
    // The next line of output without its end; empty when the child says no more within
    // the time given.
    std::string read_line(int timeoutMilliseconds = 30000);
    // The next size bytes of output as written; fewer when the child says no more within
    // the time given.
    std::string read_bytes(std::size_t size, int timeoutMilliseconds = 30000);
    // Everything up to the end of the output.
    std::string read_all(int timeoutMilliseconds = 30000);
    void close_input();
    void kill();
    // The exit status (as waitpid gives it).
    int wait();

private:
    // Appends what the child writes next; false when it says nothing within the time given.
    bool receive_more(int timeoutMilliseconds);

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string buffered_;
};

// The child program built beside the test.
std::string child_program();

} // namespace knobset::test
