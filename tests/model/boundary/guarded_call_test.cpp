// The boundary inside this process: results, error information, and handlers that run
// out of memory. No configuration file lies beside this program, so nothing is written
// even while a logger exists; host_process_test.cpp checks what lands in the log file.
#include "boundary_cases.h"
#include "traced_cases_out_of_memory.h"

#include "logging/logger.h"
#include "model/boundary/guarded_call.h"
#include "platform/kernel.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace boundary_test {
namespace {

using knobset::boundary::GuardedCall;

static_assert(noexcept(GuardedCall(knobset::boundary::kKnobsetInitialize, [] { return S_OK; })));

std::filesystem::path ExecutableFolder() {
    WCHAR path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::filesystem::path(WideString(path)).parent_path();
}

void ExpectResultsAndHandOver(const char* situation) {
    for (const BoundaryCase& c : BoundaryCases()) {
        SetErrorInfo(0, nullptr);
        EXPECT_EQ(GuardedCall(c.where, c.body), c.result) << situation << ": " << c.name;
        EXPECT_EQ(CurrentErrorInfo().Get(), c.handedOver.Get()) << situation << ": " << c.name;
    }
}

class GuardedCallTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(g_moduleLogger, nullptr);
        ASSERT_FALSE(std::filesystem::exists(ExecutableFolder() / "tarn.log"));
    }
    void TearDown() override {
        SetErrorInfo(0, nullptr);
        EXPECT_FALSE(std::filesystem::exists(ExecutableFolder() / "tarn.log"));
    }
};

TEST_F(GuardedCallTest, EveryKindGivesItsResultBeforeTheLoggerExistsWhileItDoesAndAfter) {
    ExpectResultsAndHandOver("no logger yet");
    {
        Jotter::CModuleLogger logger;
        ASSERT_NE(g_moduleLogger, nullptr);
        ExpectResultsAndHandOver("logger without configuration");
    }
    ASSERT_EQ(g_moduleLogger, nullptr);
    ExpectResultsAndHandOver("logger gone");
}

TEST_F(GuardedCallTest, AHandlerThatRunsOutOfMemoryStillReturnsItsResult) {
    Jotter::CModuleLogger logger;
    RunTracedCasesOutOfMemory(
        [](const BoundaryCase& c, long index, HRESULT result) {
            EXPECT_EQ(result, c.result) << c.name << ", allocation " << index;
            EXPECT_EQ(CurrentErrorInfo().Get(), c.handedOver.Get())
                << c.name << ", allocation " << index;
        },
        [](const BoundaryCase& c, bool ended) {
            EXPECT_TRUE(ended) << c.name << ": allocations did not end";
        });
}

} // namespace
} // namespace boundary_test
