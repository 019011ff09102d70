// Starting a helper program from a test, its standard descriptors ours or the ones given.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace knobset::test {

// -1 keeps ours.
struct StandardDescriptors {
    int input = -1;
    int output = -1;
    int error = -1;
};

// program (a path, not searched for) with arguments, in folder (ours when empty); the
// child's id, or -1 when it could not start.
pid_t start_process(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& folder = {}, const StandardDescriptors& standard = {});

} // namespace knobset::test
