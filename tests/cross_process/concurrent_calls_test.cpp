// Calls from many threads of one client: they share one connection and the exporter
// serves them at once, each on the thread that read it.
#include "served_configuration.h"
#include "walk.h"

#include "knobset/host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using knobset::test::kBasicConfiguration;
using knobset::test::kSystemProxies;

// The lines of expected and seen where they first differ.
std::pair<std::string, std::string> first_difference(const std::string& expected,
                                                     const std::string& seen) {
    const auto differs = static_cast<std::size_t>(
        std::mismatch(expected.begin(), expected.end(), seen.begin(), seen.end()).first -
        expected.begin());
    const std::size_t end = differs == 0 ? std::string::npos : expected.rfind('\n', differs - 1);
    const std::size_t start = end == std::string::npos ? 0 : end + 1;
    const auto line = [start](const std::string& text) {
        return text.substr(start, text.find('\n', start) - start);
    };
    return {line(expected), line(seen)};
}

// Under this load Wine's runtime now and then answers RPC_E_DISCONNECTED for the first call
// through the proxy of an item just handed out while other threads let go of theirs to it
// (a client that holds every item throughout never sees it). The server holds the item all
// along; its stub's lifetime is the runtime's own. Such a walk must be right up to that
// call. Our runtime keeps every reference a call hands out: there every walk is whole.
std::string disconnected(const std::string& call) {
    return call.substr(0, call.find(" -> ")) + " -> 0x80010108";
}

// Each reader sees what a reader in process sees.
TEST(CrossProcess, ManyThreadsReadThroughOneConnectionAtOnce) {
    knobset::test::ServedConfiguration served;
    ASSERT_NO_FATAL_FAILURE(served.connect());
    const knobset::Configuration local = knobset::Configuration::load(kBasicConfiguration);
    const std::string expected = knobset::test::walk(local.get(), !kSystemProxies);
    constexpr int readers = 8;
    std::mutex lock;
    std::vector<std::string> walks;
    std::vector<std::thread> threads;
    for (int i = 0; i < readers; ++i) {
        threads.emplace_back([&] {
            const knobset::Apartment apartment;
            for (int round = 0; round < 5; ++round) {
                std::string seen = knobset::test::walk(served.remote(), !kSystemProxies);
                const std::lock_guard<std::mutex> hold(lock);
                walks.push_back(std::move(seen));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    ASSERT_EQ(walks.size(), readers * 5u);
    for (const std::string& seen : walks) {
        if (seen != expected) {
            const auto [wanted, got] = first_difference(expected, seen);
            EXPECT_TRUE(kSystemProxies && got == disconnected(wanted))
                << "expected: " << wanted << "\nseen:     " << got;
        }
    }
    EXPECT_NE(std::count(walks.begin(), walks.end(), expected), 0);
}

} // namespace
