#include "host_scenarios.h"

#include "boundary_cases.h"
#include "model_cases.h"
#include "traced_cases_out_of_memory.h"

#include "logging/logger.h"
#include "model/boundary/guarded_call.h"
#include "platform/com.h"

#include <cstdio>
#include <cstring>

namespace boundary_test {

namespace {

using knobset::boundary::GuardedCall;

// A host has COM running on its thread; the logger reads its configuration through the
// DOM, which needs it.
class ComThread {
public:
    ComThread() : initialized_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
    ~ComThread() {
        if (initialized_) {
            CoUninitialize();
        }
    }
    ComThread(const ComThread&) = delete;
    ComThread& operator=(const ComThread&) = delete;

private:
    bool initialized_;
};

int Check(bool good, const std::string& what) {
    if (!good) {
        std::fprintf(stderr, "host: %s\n", what.c_str());
    }
    return good ? 0 : 1;
}

int RunCases(const std::string& situation) {
    int failures = 0;
    for (const BoundaryCase& c : BoundaryCases()) {
        SetErrorInfo(0, nullptr);
        failures +=
            Check(GuardedCall(c.where, c.body) == c.result, situation + ": result of " + c.name);
        failures += Check(CurrentErrorInfo().Get() == c.handedOver.Get(),
                          situation + ": error information after " + c.name);
    }
    SetErrorInfo(0, nullptr);
    return failures;
}

// Runs the cases cleanly, so the logger has read its configuration whole; then fails
// each allocation of every traced case in turn; then runs the cases cleanly again.
int RunOutOfMemory() {
    int failures = RunCases("before running out of memory");
    RunTracedCasesOutOfMemory(
        [&](const BoundaryCase& c, long index, HRESULT result) {
            const std::string when = " with allocation " + std::to_string(index) + " failing";
            failures += Check(result == c.result, c.name + ": result" + when);
            failures += Check(CurrentErrorInfo().Get() == c.handedOver.Get(),
                              c.name + ": error information" + when);
        },
        [&](const BoundaryCase& c, bool ended) {
            failures += Check(ended, c.name + ": allocations did not end");
        });
    SetErrorInfo(0, nullptr);
    return failures + RunCases("after running out of memory");
}

// Each model method's failure as a host meets it: result, and the error information the
// thread holds afterwards.
int RunModelCases() {
    const ModelModule module;
    int failures = 0;
    for (const ModelCase& c : ModelCases()) {
        SetErrorInfo(0, nullptr);
        failures += Check(c.call() == c.result, "result of " + c.name);
        failures += Check(CurrentErrorInfo().Get() == c.handedOver.Get(),
                          "error information after " + c.name);
    }
    SetErrorInfo(0, nullptr);
    return failures;
}

} // namespace

std::optional<std::string> HostScenarioFrom(int argc, char** argv) {
    const std::size_t length = std::strlen(kHostFlag);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kHostFlag, length) == 0) {
            return std::string(argv[i] + length);
        }
    }
    return std::nullopt;
}

int RunHostScenario(const std::string& scenario) {
    const ComThread com;
    int failures = 0;
    if (scenario == "trace") {
        Jotter::CModuleLogger logger;
        failures = RunCases("with logger");
    } else if (scenario == "no-logger") {
        failures = RunCases("before the logger");
        { Jotter::CModuleLogger logger; }
        failures += RunCases("after the logger");
    } else if (scenario == "out-of-memory") {
        Jotter::CModuleLogger logger;
        failures = RunOutOfMemory();
    } else if (scenario == "model") {
        Jotter::CModuleLogger logger;
        failures = RunModelCases();
    } else {
        failures = Check(false, "unknown scenario " + scenario);
    }
    return failures == 0 ? 0 : 1;
}

} // namespace boundary_test
