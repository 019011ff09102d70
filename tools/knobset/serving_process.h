// The tool run again as a child whose standard input and output are pipes to this
// process (its standard error is ours). The child ends when its input does: when the
// holder goes, or when this process dies.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace knobset::tool {

class ServingProcess {
public:
    // arguments: those after the program name. Throws Failure (exit_trouble).
    explicit ServingProcess(const std::vector<std::string>& arguments);
    ServingProcess(const ServingProcess&) = delete;
    ServingProcess& operator=(const ServingProcess&) = delete;
    // Closes the child's input and waits a while for it to end; then ends it.
    ~ServingProcess();

    // size bytes of the child's output; fewer only at its end.
    std::string read(std::size_t size);

private:
    struct Child;
    std::unique_ptr<Child> child_;
};

} // namespace knobset::tool
