// The child that `knobset show --out-of-process` starts, driven as the tool drives it:
// it hands over the configuration on its output, serves it for as long as its input is
// open, and ends when the input closes, as it does when the parent dies.
#include "child_process.h"
#include "walk.h"

#include "knobset/host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using knobset::test::ChildProcess;

constexpr bool system_proxies = KNOBSET_SYSTEM_PROXIES;
const std::string fixture = std::string(KNOBSET_TEST_DATA) + "/xml/basic.xml";

// The "CODE SIZE" line and the bytes after it.
std::string handed_over(ChildProcess& child, const std::string& expected_code) {
    const std::string header = child.read_line();
    const auto space = header.find(' ');
    if (space == std::string::npos || header.substr(0, space) != expected_code) {
        ADD_FAILURE() << "the child handed over '" << header << "'";
        return {};
    }
    const std::size_t size = std::stoul(header.substr(space + 1));
    const std::string bytes = child.read_bytes(size);
    EXPECT_EQ(bytes.size(), size);
    return bytes;
}

TEST(ToolServer, ServesUntilItsInputClosesThenEnds) {
    ChildProcess child({KNOBSET_TOOL, "serve-configuration", fixture});
    const std::string bytes = handed_over(child, "0");
    ASSERT_FALSE(bytes.empty());
    {
        const knobset::Configuration remote = knobset::unmarshal(bytes);
        const knobset::Configuration local = knobset::Configuration::load(fixture);
        EXPECT_EQ(knobset::test::walk(remote.get(), !system_proxies),
                  knobset::test::walk(local.get(), !system_proxies));
        // Still served a while later: the child waits for its input to end, not for time.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(remote.sections().size(), local.sections().size());
    }
    child.close_input();
    EXPECT_EQ(child.wait(), 0);
}

TEST(ToolServer, HandsOverTheFailureItsCommandWouldReport) {
    ChildProcess child({KNOBSET_TOOL, "serve-configuration", fixture + ".missing"});
    EXPECT_EQ(handed_over(child, "2"), fixture + ".missing: no such file");
    child.close_input();
    EXPECT_EQ(child.wait(), 0);
}

} // namespace
