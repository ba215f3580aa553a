// Counts the heap allocations of a program. Linking the object library
// `qzplatform_alloc_counter` replaces the global operator new of the program,
// so only a test or benchmark program of its own should link it.
#pragma once

namespace qz::testing {

// The number of operator new calls since the program started; the difference
// of two readings is what ran in between.
long AllocationCount();

// The bytes operator new holds now (as the allocator sizes its blocks), and
// the most it held at any moment since the last ResetPeakBytes (or the start).
long long LiveBytes();
long long PeakBytes();
void ResetPeakBytes();

}  // namespace qz::testing
