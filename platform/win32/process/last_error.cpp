// The last error belongs to the thread, as on Windows.
#include "platform/kernel.h"

namespace {

thread_local DWORD last_error = ERROR_SUCCESS;

} // namespace

extern "C" {

DWORD WINAPI GetLastError() {
    return last_error;
}

void WINAPI SetLastError(DWORD error) {
    last_error = error;
}

} // extern "C"
