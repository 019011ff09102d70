// Releases that come after the library's static teardown: a host's global destroyed at
// exit, and a library unloaded while a host still holds one of its class objects. Each
// runs in a child host (teardown_host.cpp), which must end cleanly.
#include "platform/kernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::filesystem::path ChildHost() {
    WCHAR path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::filesystem::path(std::basic_string<WCHAR>(path)).parent_path() /
           KNOBSET_TEARDOWN_HOST;
}

class LateRelease : public ::testing::TestWithParam<const char*> {};

TEST_P(LateRelease, HostEndsCleanly) {
    const std::string command = "\"" + ChildHost().string() + "\" " + GetParam();
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

INSTANTIATE_TEST_SUITE_P(Teardown, LateRelease,
                         ::testing::Values("class-object", "configuration", "free-library"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
