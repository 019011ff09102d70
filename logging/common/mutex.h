// Cross-process lock on a named mutex, opened for the outermost Lock and closed after the
// outermost Unlock, so nothing is held between two uses.
#pragma once

#include "logging/common/lock.h"
#include "logging/text_builder.h"
#include "platform/types.h"
#include "platform/unique_handle.h"

namespace Jotter::Common {

// The lock count belongs to the object, not to a thread: one thread at a time uses it.
class CMutex final : public ILockObject {
public:
    // The longest wait for another holder; a stopped holder must not stop every writer.
    static constexpr DWORD kWaitLimit = 10000;

    explicit CMutex(const WCHAR* name);
    explicit CMutex(WideString name);
    ~CMutex();
    CMutex(const CMutex&) = delete;
    CMutex& operator=(const CMutex&) = delete;

    // 1 when the mutex is held; 0 when it could not be created or was not free within
    // kWaitLimit. A lock that could not be taken is not held and not counted.
    LONG Lock() override;
    // 0, or -1 when no mutex is held.
    LONG Unlock() override;

    // Why the last outermost Lock failed: WAIT_TIMEOUT or the system's error code.
    DWORD Failure() const { return failure_; }
    // The last outermost Lock took the mutex over from a holder that ended holding it.
    bool Abandoned() const { return abandoned_; }

private:
    WideString name_;
    knobset::platform::UniqueHandle handle_;
    LONG count_ = 0;
    DWORD failure_ = 0;
    bool abandoned_ = false;
};

} // namespace Jotter::Common
