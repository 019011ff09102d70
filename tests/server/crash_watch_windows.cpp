// A vectored handler sees every first-chance exception, also those that a loader's own
// handler swallows later; it only takes note and lets the search go on.
#include "crash_watch.h"

#include <windows.h>

#include <atomic>

namespace teardown_host {

namespace {

std::atomic<bool> g_faultSeen{false};

LONG CALLBACK noteFault(EXCEPTION_POINTERS* exception) {
    const DWORD code = exception->ExceptionRecord->ExceptionCode;
    if (code == EXCEPTION_ACCESS_VIOLATION || code == EXCEPTION_ILLEGAL_INSTRUCTION ||
        code == EXCEPTION_PRIV_INSTRUCTION || code == EXCEPTION_STACK_OVERFLOW) {
        g_faultSeen.store(true);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

void WatchForFaults() noexcept {
    AddVectoredExceptionHandler(1, noteFault);
}

bool FaultSeen() noexcept {
    return g_faultSeen.load();
}

} // namespace teardown_host
