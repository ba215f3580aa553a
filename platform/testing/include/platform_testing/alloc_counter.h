// Counts the heap allocations of a program. Linking the object library
// `qzplatform_alloc_counter` replaces the global operator new of the program,
// so only a test or benchmark program of its own should link it.
#pragma once

namespace qz::testing {

// The number of operator new calls since the program started; the difference
// of two readings is what ran in between.
long AllocationCount();

}  // namespace qz::testing
