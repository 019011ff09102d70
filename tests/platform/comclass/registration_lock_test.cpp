// One registration at a time: a second one waits for the first to finish, and a lock
// that cannot be taken fails the registration instead of letting it run beside another.
#include "comclass/registration_lock.h"
#include "lock_blocker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

using comclass::RegistrationLock;

namespace {

TEST(RegistrationLock, ASecondRegistrationWaitsForTheFirstToFinish) {
    RegistrationLock first;
    ASSERT_EQ(first.Status(), S_OK);
    auto second = std::async(std::launch::async, [] {
        RegistrationLock lock;
        return lock.Finish(lock.Status());
    });
    EXPECT_EQ(second.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    EXPECT_EQ(first.Finish(S_OK), S_OK);
    EXPECT_EQ(second.get(), S_OK);
}

TEST(RegistrationLock, FinishAnswersTheRegistrationsFailure) {
    RegistrationLock lock;
    ASSERT_EQ(lock.Status(), S_OK);
    EXPECT_EQ(lock.Finish(E_ACCESSDENIED), E_ACCESSDENIED);
}

TEST(RegistrationLock, ALockThatCannotBeTakenIsNotHeld) {
    const LockBlocker blocker;
    RegistrationLock lock;
    EXPECT_TRUE(FAILED(lock.Status())) << std::hex << lock.Status();
}

} // namespace
