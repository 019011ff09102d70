// The store's file lock is waited for at most ten seconds: a holder that is stopped
// (a debugger, SIGSTOP) makes readers and writers fail with ERROR_TIMEOUT, not hang.
#include "platform/registry_transaction.h"
#include "registry_test_support.h"

#include <chrono>
#include <functional>
#include <future>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace registry_test {
namespace {

// A child process that holds the store's exclusive lock through a transaction and stops
// itself; killed at the end of the scope, when the kernel drops its lock.
class StoppedHolder {
public:
    StoppedHolder() {
        int ready[2];
        if (pipe(ready) != 0) {
            return;
        }
        child_ = fork();
        if (child_ == 0) {
            const knobset::RegistryTransaction held;
            const char answer = held.status() == ERROR_SUCCESS ? 'y' : 'n';
            if (write(ready[1], &answer, 1) == 1) {
                raise(SIGSTOP);
            }
            _exit(0);
        }
        close(ready[1]);
        char answer = 'n';
        held_ = read(ready[0], &answer, 1) == 1 && answer == 'y';
        close(ready[0]);
        int status = 0;
        held_ = held_ && waitpid(child_, &status, WUNTRACED) == child_ && WIFSTOPPED(status);
    }
    StoppedHolder(const StoppedHolder&) = delete;
    StoppedHolder& operator=(const StoppedHolder&) = delete;
    ~StoppedHolder() { end(); }

    bool held() const { return held_; }
    void end() {
        if (child_ > 0) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
            child_ = -1;
        }
    }

private:
    pid_t child_ = -1;
    bool held_ = false;
};

class RegistryLock : public Store {};

TEST_F(RegistryLock, AStoppedHolderMakesReadersAndWritersFailWithATimeoutNotHang) {
    OpenKey key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, OLESTR("Software\\Locked"), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, key.Put(), nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(set_string(key.Get(), OLESTR("Name"), u"before"), ERROR_SUCCESS);
    const auto read_value = [&] {
        WCHAR text[64];
        DWORD size = sizeof text;
        return RegQueryValueExW(key.Get(), OLESTR("Name"), nullptr, nullptr,
                                reinterpret_cast<LPBYTE>(text), &size);
    };
    const auto write_value = [&] { return set_string(key.Get(), OLESTR("Name"), u"after"); };
    const struct {
        const char* name;
        std::function<LSTATUS()> call;
    } calls[] = {{"a read", read_value}, {"a write", write_value}};

    StoppedHolder holder;
    ASSERT_TRUE(holder.held());
    for (const auto& [name, call] : calls) {
        auto answer = std::async(std::launch::async, call);
        // Generous: the bound is ten seconds.
        const bool answered =
            answer.wait_for(std::chrono::seconds(40)) == std::future_status::ready;
        if (!answered) {
            holder.end(); // lets the waiting call go, so that the test can end
        }
        ASSERT_TRUE(answered) << name << " waited for the stopped holder";
        EXPECT_EQ(answer.get(), ERROR_TIMEOUT) << name;
    }

    holder.end();
    EXPECT_EQ(read_value(), ERROR_SUCCESS);
    EXPECT_EQ(query_string(key.Get(), OLESTR("Name")), u"before")
        << "the timed-out write wrote nothing";
    EXPECT_EQ(write_value(), ERROR_SUCCESS);
}

} // namespace
} // namespace registry_test
