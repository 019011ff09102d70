// Starting a helper program from a test: the command line quoted so that the child gets
// its arguments back as they were, its standard handles ours or the ones given.
#pragma once

#include "platform/unique_handle.h"

#include <optional>
#include <string>
#include <vector>

namespace knobset::test {

struct StandardHandles {
    HANDLE input;
    HANDLE output;
    HANDLE error;
};

// Both null when the child could not start.
struct StartedProcess {
    platform::UniqueHandle process;
    platform::UniqueHandle thread;
};

// program with arguments, in folder (ours when empty). A bare file name is looked for as
// the system looks for a command line's first word, the test's own folder first. With
// standard handles the child inherits every inheritable handle; without, none.
StartedProcess start_process(const std::wstring& program,
                             const std::vector<std::wstring>& arguments,
                             const std::wstring& folder = {},
                             const std::optional<StandardHandles>& standard = std::nullopt);

} // namespace knobset::test
