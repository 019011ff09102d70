// Calls from many threads of one client (Linux): they share one connection and the
// exporter serves them at once, each on the thread that read it.
#include "child_process.h"
#include "marshalled_bytes.h"
#include "walk.h"

#include "knobset/host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using knobset::Ref;
using knobset::test::child_program;
using knobset::test::ChildProcess;

const std::string fixture = std::string(KNOBSET_TEST_DATA) + "/xml/basic.xml";

// Each reader sees what a reader in process sees.
TEST(CrossProcess, ManyThreadsReadThroughOneConnectionAtOnce) {
    ChildProcess child({child_program(), "serve", fixture});
    const std::string marshalled = child.read_line();
    ASSERT_FALSE(marshalled.empty());
    Ref<ITrnKnobset> remote;
    ASSERT_EQ(knobset::test::unmarshal_from_text(marshalled, IID_ITrnKnobset, remote.put_void()),
              S_OK);
    const knobset::Configuration local = knobset::Configuration::load(fixture);
    const std::string expected = knobset::test::walk(local.get(), true);
    constexpr int readers = 8;
    std::atomic<int> matched{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < readers; ++i) {
        threads.emplace_back([&] {
            const knobset::Apartment apartment;
            for (int round = 0; round < 5; ++round) {
                if (knobset::test::walk(remote.get(), true) == expected) {
                    ++matched;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(matched.load(), readers * 5);
}

} // namespace
