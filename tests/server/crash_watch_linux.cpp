// On Linux a fault is a signal that ends the process, so the exit status shows it and
// there is nothing to watch for.
#include "crash_watch.h"

namespace teardown_host {

void WatchForFaults() noexcept {}

bool FaultSeen() noexcept {
    return false;
}

} // namespace teardown_host
