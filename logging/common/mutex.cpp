#include "logging/common/mutex.h"

#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/synch.h"

#include <utility>

namespace Jotter::Common {

CMutex::CMutex(const WCHAR* name) : name_(name != nullptr ? name : OLESTR("")) {}

CMutex::CMutex(WideString name) : name_(std::move(name)) {}

CMutex::~CMutex() {
    // Destroyed while held only after a caller's mistake; do not leave the mutex owned.
    if (handle_) {
        ReleaseMutex(handle_.Get());
    }
}

LONG CMutex::Lock() {
    if (count_ > 0) {
        ++count_;
        return 1;
    }
    abandoned_ = false;
    handle_.Reset(CreateMutexW(nullptr, FALSE, name_.c_str()));
    if (!handle_) {
        // A name taken by an object of another kind fails here too.
        failure_ = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_INVALID_HANDLE;
        return 0;
    }
    const DWORD waited = WaitForSingleObject(handle_.Get(), kWaitLimit);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        failure_ = waited == WAIT_TIMEOUT ? WAIT_TIMEOUT : GetLastError();
        handle_.Reset();
        return 0;
    }
    abandoned_ = waited == WAIT_ABANDONED;
    failure_ = ERROR_SUCCESS;
    count_ = 1;
    return 1;
}

LONG CMutex::Unlock() {
    if (count_ == 0) {
        return -1;
    }
    if (--count_ == 0) {
        ReleaseMutex(handle_.Get());
        handle_.Reset();
    }
    return 0;
}

} // namespace Jotter::Common
