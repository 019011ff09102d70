// Sixteen threads on one loaded tree at once: reads by position and by name, enumerators
// and their clones, a failing lookup traced to the error log, new configuration objects
// loaded from the same document and released, and CoFreeUnusedLibraries. Run under
// ThreadSanitizer as well, where a data race fails the program.
#include "host_session.h"

#include "platform/com.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace knobset::robustness {
namespace {

constexpr int kThreads = 16;
constexpr int kRounds = 60;
constexpr int kKindsOfWork = 5;

// One kind of work on the shared tree per round, each thread starting at another kind,
// so that every kind runs beside every other.
void Work(int kind, ITrnKnobset* shared, IXMLDOMDocument2* document, const Names& names,
          Outcome& outcome) {
    switch (kind) {
    case 0:
        ReadByPosition(shared, Appended::all, outcome);
        break;
    case 1:
        ReadByName(shared, names, outcome);
        break;
    case 2:
        ReadByEnumeration(shared, outcome);
        break;
    case 3:
        FailToFind(shared, names, outcome);
        break;
    default:
        if (const ComPtr<ITrnKnobset> own = LoadedKnobset(document, outcome)) {
            ReadByPosition(own.Get(), Appended::all, outcome);
        }
        CoFreeUnusedLibraries();
        break;
    }
}

int FailedLookups() {
    int found = 0;
    for (int thread = 0; thread < kThreads; ++thread) {
        for (int round = 0; round < kRounds; ++round) {
            found += (thread + round) % kKindsOfWork == 3 ? 1 : 0;
        }
    }
    return found;
}

using Threads = HostSession;

TEST_F(Threads, SixteenThreadsShareOneLoadedTree) {
    Outcome setUp;
    const ComPtr<IXMLDOMDocument2> document = LoadedDocument(text_, setUp);
    const ComPtr<ITrnKnobset> shared = document ? LoadedKnobset(document.Get(), setUp) : nullptr;
    ASSERT_TRUE(shared);
    ASSERT_EQ(setUp.step, nullptr) << setUp.step;

    std::vector<Outcome> outcomes(kThreads);
    std::atomic<int> waiting{kThreads};
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        threads.emplace_back([&, thread] {
            const ComThread threadCom;
            // All start together, for the most overlap.
            waiting.fetch_sub(1);
            while (waiting.load() > 0) {
                std::this_thread::yield();
            }
            for (int round = 0; round < kRounds; ++round) {
                Work((thread + round) % kKindsOfWork, shared.Get(), document.Get(), names_,
                     outcomes[thread]);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int thread = 0; thread < kThreads; ++thread) {
        const Outcome& outcome = outcomes[thread];
        EXPECT_EQ(outcome.step, nullptr) << "thread " << thread << ": " << outcome.step;
        EXPECT_EQ(outcome.fault, nullptr) << "thread " << thread << ": " << outcome.fault;
    }

    // Every failed lookup left one whole record.
    const std::vector<std::string> records = ErrorLogRecords();
    const auto traced = std::count_if(records.begin(), records.end(), IsMissingNameRecord);
    EXPECT_EQ(traced, FailedLookups());
    for (const std::string& record : records) {
        if (record.find("TrnKnobsetSections") != std::string::npos) {
            EXPECT_TRUE(record.front() == '[' && IsMissingNameRecord(record)) << record;
        }
    }
}

} // namespace
} // namespace knobset::robustness
