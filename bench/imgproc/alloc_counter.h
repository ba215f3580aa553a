// Counts the heap allocations of the process (operator new is replaced in
// alloc_counter.cpp), so that a benchmark can report allocations per call.
#pragma once

namespace bench {

long AllocationCount();

}  // namespace bench
