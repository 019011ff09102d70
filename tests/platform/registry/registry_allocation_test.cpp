// A short registry session (create a key, set, query, enumerate, delete a tree) with its
// first, second, ... allocation failing, until a session gets through: every call
// answers ERROR_SUCCESS or ERROR_NOT_ENOUGH_MEMORY, none throws, and the file holds
// what was there before and exactly the changes that were answered with success.
#include "failing_new.h"
#include "internal/allocation_failure.h"
#include "platform/registry_file.h"
#include "platform/registry_transaction.h"
#include "registry_test_support.h"

#include <array>
#include <optional>
#include <string>

bool knobset::test::AllocationFails() noexcept {
    return knobset::platform::allocation_fails();
}

namespace registry_test {
namespace {

using knobset::platform::allocation_failed;
using knobset::platform::fail_allocations;
using knobset::platform::stop_failing_allocations;

// What the file holds before each session: a key the session reads and adds to, and a
// tree it deletes.
constexpr const char* seed = "Windows Registry Editor Version 5.00\n"
                             "\n"
                             "[HKEY_CURRENT_USER\\Software\\Kept]\n"
                             "\"Name\"=\"kept value\"\n"
                             "\n"
                             "[HKEY_CURRENT_USER\\Software\\Gone]\n"
                             "[HKEY_CURRENT_USER\\Software\\Gone\\Below]\n"
                             "\"Deep\"=dword:00000001\n";

enum Call {
    create_key,
    set_value,
    query_value,
    query_added,
    enum_key,
    enum_value,
    delete_tree,
    call_count
};
constexpr std::array<const char*, call_count> call_names{
    "RegCreateKeyExW", "RegSetValueExW", "RegQueryValueExW", "RegQueryValueExW (added)",
    "RegEnumKeyExW",   "RegEnumValueW",  "RegDeleteTreeW"};
// Not a registry answer: the call let an exception out.
constexpr LSTATUS threw = -1;

class RegistryAllocation : public Store {
protected:
    // Each call stands alone (no call uses what another made), so that each answer can
    // be held to success or no memory.
    std::array<LSTATUS, call_count> run_session(HKEY kept, const std::vector<BYTE>& added) {
        std::array<LSTATUS, call_count> answers{};
        const auto call = [&answers](Call which, auto&& body) {
            try {
                answers[which] = body();
            } catch (...) {
                answers[which] = threw;
            }
        };
        OpenKey created;
        call(create_key, [&] {
            return RegCreateKeyExW(HKEY_CURRENT_USER, OLESTR("Software\\Sweep\\Inner"), 0, nullptr,
                                   0, KEY_ALL_ACCESS, nullptr, created.Put(), nullptr);
        });
        call(set_value, [&] {
            return RegSetValueExW(kept, OLESTR("Added"), 0, REG_SZ, added.data(),
                                  static_cast<DWORD>(added.size()));
        });
        call(query_value, [&] {
            WCHAR text[64];
            DWORD size = sizeof text;
            return RegQueryValueExW(kept, OLESTR("Name"), nullptr, nullptr,
                                    reinterpret_cast<LPBYTE>(text), &size);
        });
        call(query_added, [&] {
            return RegQueryValueExW(kept, OLESTR("Added"), nullptr, nullptr, nullptr, nullptr);
        });
        call(enum_key, [&] {
            WCHAR name[64];
            DWORD length = 64;
            return RegEnumKeyExW(HKEY_CURRENT_USER, 0, name, &length, nullptr, nullptr, nullptr,
                                 nullptr);
        });
        call(enum_value, [&] {
            WCHAR name[64];
            DWORD length = 64;
            return RegEnumValueW(kept, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
        });
        call(delete_tree,
             [&] { return RegDeleteTreeW(HKEY_CURRENT_USER, OLESTR("Software\\Gone")); });
        return answers;
    }

    // Inside a transaction the calls change one tree that its commit writes at the end.
    void sweep(bool inTransaction) {
        const std::vector<BYTE> added = string_bytes(u"added value");
        // A handle names its key by path, so it serves every file below; opened on a file of
        // its own, so that the sessions read theirs under the failures.
        write_file(seed);
        OpenKey kept;
        ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, OLESTR("Software\\Kept"), 0, KEY_ALL_ACCESS,
                                kept.Put()),
                  ERROR_SUCCESS);
        long failing = 0;
        for (bool failed = true; failed; ++failing) {
            ASSERT_LT(failing, 100000) << "the session never got through";
            use(folder_ / ("registry-" + std::to_string(failing) + ".reg"));
            write_file(seed);

            std::optional<knobset::RegistryTransaction> transaction;
            if (inTransaction) {
                transaction.emplace();
                ASSERT_EQ(transaction->status(), ERROR_SUCCESS);
            }
            fail_allocations(failing, 1);
            const auto answers = run_session(kept.Get(), added);
            const LSTATUS committed = transaction ? transaction->commit() : ERROR_SUCCESS;
            failed = allocation_failed();
            stop_failing_allocations();
            transaction.reset();

            const std::string run = "allocation " + std::to_string(failing) + " failing: ";
            for (std::size_t call = 0; call < call_count; ++call) {
                EXPECT_TRUE(call == query_added || answers[call] == ERROR_SUCCESS ||
                            answers[call] == ERROR_NOT_ENOUGH_MEMORY)
                    << run << call_names[call]
                    << (answers[call] == threw ? " threw"
                                               : " answered " + std::to_string(answers[call]));
            }
            const LSTATUS addedAnswer =
                answers[set_value] == ERROR_SUCCESS ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
            EXPECT_TRUE(answers[query_added] == ERROR_NOT_ENOUGH_MEMORY ||
                        answers[query_added] == addedAnswer)
                << run << "the added value answered " << answers[query_added];
            EXPECT_TRUE(committed == ERROR_SUCCESS || committed == ERROR_NOT_ENOUGH_MEMORY)
                << run << "the commit answered " << committed;
            if (committed != ERROR_SUCCESS) {
                EXPECT_EQ(file_text(), seed) << run << "a commit that failed wrote nothing";
            } else {
                expect_whole(run, answers);
            }
            // What the process sees is the file.
            EXPECT_EQ(query_string(kept.Get(), OLESTR("Name")), u"kept value") << run;
            if (HasFailure()) {
                return;
            }
        }
        EXPECT_GT(failing, call_count) << "the sweep must reach every call";
    }

    // The file holds what was there and exactly the changes answered with success.
    void expect_whole(const std::string& run, const std::array<LSTATUS, call_count>& answers) {
        const auto status = knobset::registry_file_status();
        EXPECT_TRUE(status.readable) << run << status.reason;
        EXPECT_TRUE(file_has("[HKEY_CURRENT_USER\\Software\\Kept]\n\"Name\"=\"kept value\"\n"))
            << run << file_text();
        EXPECT_EQ(file_has("[HKEY_CURRENT_USER\\Software\\Sweep\\Inner]"),
                  answers[create_key] == ERROR_SUCCESS)
            << run << file_text();
        EXPECT_EQ(file_has("\"Added\"=\"added value\""), answers[set_value] == ERROR_SUCCESS)
            << run << file_text();
        EXPECT_EQ(file_has("Software\\Gone"), answers[delete_tree] != ERROR_SUCCESS)
            << run << file_text();
    }

    bool file_has(const std::string& line) const {
        return file_text().find(line) != std::string::npos;
    }
};

TEST_F(RegistryAllocation, EveryCallAnswersSuccessOrNoMemoryAndTheFileStaysWhole) {
    sweep(false);
}

TEST_F(RegistryAllocation, InATransactionTooAndItsCommitWritesAllOrNothing) {
    sweep(true);
}

} // namespace
} // namespace registry_test
