// A host's whole session (DOM load, Initialize, a full read by position and by name,
// enumerators, one traced failure, release and unload) with its first, second, ...
// allocation failing, until a session gets through: every session ends with S_OK or
// E_OUTOFMEMORY (E_FAIL where the enumerator object itself cannot be made), no
// exception leaves a call, and what a failed Initialize appended stays readable.
// Leaks show under LeakSanitizer when the program ends.
#include "host_session.h"

#include "internal/allocation_failure.h"
#include "platform/com.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>
#include <string>

namespace knobset::robustness {
namespace {

using platform::allocation_failed;
using platform::fail_allocations;
using platform::stop_failing_allocations;

constexpr const char* kInitialize = "ITrnKnobset_i::Initialize";

// One session, every object released and the server unloaded at its end.
Outcome RunSession(DocumentText& text, const Names& names) {
    Outcome outcome;
    try {
        const ComPtr<IXMLDOMDocument2> document = LoadedDocument(text, outcome);
        const ComPtr<ITrnKnobset> knobset =
            document ? LoadedKnobset(document.Get(), outcome) : nullptr;
        const bool failedBefore = allocation_failed();
        Outcome whole;
        if (knobset && outcome.step == nullptr) {
            ReadByPosition(knobset.Get(), Appended::all, whole);
        }
        if (knobset && outcome.step == nullptr && failedBefore &&
            (whole.step != nullptr || whole.fault != nullptr)) {
            // Initialize may get through a failure by leaving a section out.
            ReadByPosition(knobset.Get(), Appended::all_but_one, outcome);
        } else if (knobset && outcome.step == nullptr) {
            outcome = whole;
            ReadByName(knobset.Get(), names, outcome);
            ReadByEnumeration(knobset.Get(), outcome);
            FailToFind(knobset.Get(), names, outcome);
        } else if (knobset && outcome.step == kInitialize) {
            // Only one allocation fails: what was appended before it reads back whole.
            ReadByPosition(knobset.Get(), Appended::first, outcome);
        }
    } catch (...) {
        outcome.Fault("an exception left a call");
    }
    CoFreeUnusedLibraries();
    return outcome;
}

bool Allowed(const Outcome& outcome) {
    if (outcome.result == S_OK || outcome.result == E_OUTOFMEMORY) {
        return true;
    }
    // The enumerator object that cannot be allocated reaches the boundary as a
    // std::exception.
    if (outcome.result == E_FAIL && std::strstr(outcome.step, "get__NewEnum") != nullptr) {
        return true;
    }
    // The configuration object whose sections collection cannot be made.
    return outcome.result == E_UNEXPECTED &&
           std::strcmp(outcome.step, "CoCreateInstance(TrnKnobset)") == 0;
}

std::string Describe(long failing, const Outcome& outcome) {
    std::string text = "allocation " + std::to_string(failing) + " failing:";
    if (outcome.fault != nullptr) {
        text += std::string(" fault in ") + outcome.fault + ";";
    }
    if (outcome.step != nullptr) {
        text += std::string(" ") + outcome.step + " answered " +
                std::to_string(static_cast<unsigned long>(static_cast<ULONG>(outcome.result)));
    }
    if (outcome.failures > 1) {
        text += ", then " + std::to_string(outcome.failures - 1) + " more calls failed";
    }
    return text;
}

using AllocationFailure = HostSession;

TEST_F(AllocationFailure, EveryAllocationOfAHostSessionFailsInTurn) {

    // From a cold start: the first sessions also meet the allocations made once per
    // process (the library table, the logger's configuration, the class objects).
    std::vector<std::string> wrong;
    std::set<std::string> failedSteps;
    long failing = 0;
    constexpr long kEnough = 1000000;
    for (; failing < kEnough; ++failing) {
        fail_allocations(failing, 1);
        const Outcome outcome = RunSession(text_, names_);
        stop_failing_allocations();
        if (!allocation_failed()) {
            break;
        }
        // One failing allocation makes at most one call fail; a failed Initialize is the
        // one failure of its session even though the reads after it run.
        if (!Allowed(outcome) || outcome.fault != nullptr || outcome.failures > 1) {
            wrong.push_back(Describe(failing, outcome));
        }
        if (outcome.step != nullptr) {
            failedSteps.insert(outcome.step);
        }
    }
    EXPECT_LT(failing, kEnough) << "the sessions never got through";
    std::string listing;
    for (std::size_t at = 0; at < wrong.size() && at < 40; ++at) {
        listing += wrong[at] + "\n";
    }
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " sessions went wrong:\n" << listing;
    // The sweep reached every part of the session that allocates.
    for (const char* step : {"CoCreateInstance(DOMDocument60)", "IXMLDOMDocument::loadXML",
                             "CoCreateInstance(TrnKnobset)", kInitialize,
                             "ITrnKnobsetSection::get_Name", "ITrnKnobsetParam::get_Key",
                             "ITrnKnobsetParam::get_Value", "ITrnKnobsetSections::get__NewEnum",
                             "ITrnKnobsetParams::get__NewEnum", "IEnumVARIANT::Clone"}) {
        EXPECT_EQ(failedSteps.count(step), 1U) << "no session failed in " << step;
    }

    // Nothing is left broken: a last session reads everything again, and it made no more
    // allocations than the sweep failed.
    fail_allocations(LONG_MAX, 1);
    const Outcome after = RunSession(text_, names_);
    const long total = stop_failing_allocations();
    EXPECT_EQ(after.step, nullptr) << Describe(-1, after);
    EXPECT_EQ(after.fault, nullptr) << Describe(-1, after);
    EXPECT_GT(total, 100);
    EXPECT_GE(failing, total);
    EXPECT_FALSE(ServerLoaded()) << "a session left the server loaded";

    // Its traced failure is the error log's last record, whole.
    const std::vector<std::string> records = ErrorLogRecords();
    ASSERT_FALSE(records.empty());
    EXPECT_TRUE(IsMissingNameRecord(records.back())) << records.back();
    for (const std::string& record : records) {
        EXPECT_TRUE(record.empty() || record.front() == '[' || record.front() == '-')
            << "a torn record: " << record;
    }
}

} // namespace
} // namespace knobset::robustness
