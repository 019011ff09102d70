// Faults that the system handles without ending the process (Wine goes on after an
// access violation inside a library's teardown) still count as faults of a host run.
#pragma once

namespace teardown_host {

void WatchForFaults() noexcept;
// True once a fault was raised anywhere in the process since WatchForFaults.
bool FaultSeen() noexcept;

} // namespace teardown_host
