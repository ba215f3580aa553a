// Counts the heap allocations of the test program while counting is on; its
// source replaces the global operator new.
#pragma once

namespace rasterprep::testing {

void StartCountingAllocations();
// Stops counting; the allocations since the start.
long StopCountingAllocations();

}  // namespace rasterprep::testing
