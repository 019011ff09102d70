// One registration or unregistration at a time, each applied whole: two installers
// running at once must not delete keys under each other's writes. On Windows it is a
// machine-wide named mutex; on Linux one transaction of the registry store, so the
// whole registration is also one write of the store's file.
#pragma once

#include "platform/types.h"

#ifdef _WIN32
#include <windows.h>
#else
#include "platform/registry_transaction.h"

#include <optional>
#endif

namespace comclass {

class RegistrationLock {
public:
    // Waits a bounded time for every other registration to end.
    RegistrationLock() noexcept;
    RegistrationLock(const RegistrationLock&) = delete;
    RegistrationLock& operator=(const RegistrationLock&) = delete;
    ~RegistrationLock();

    // S_OK when held. Otherwise why not; the registration must not write anything then,
    // as it would run alongside another.
    HRESULT Status() const noexcept { return m_status; }

    // Ends the registration that ended with result, and lets the next one in. What it
    // wrote is kept, also after a failure; the answer is result, or the failure to keep
    // what was written.
    HRESULT Finish(HRESULT result) noexcept;

private:
    HRESULT m_status;
#ifdef _WIN32
    HANDLE m_mutex = nullptr;
    bool m_held = false;
#else
    std::optional<knobset::RegistryTransaction> m_transaction;
#endif
};

} // namespace comclass
