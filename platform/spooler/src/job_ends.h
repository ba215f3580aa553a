// The ends of jobs: carried out once the state that records them is in
// place, finished by the next process for one that ended on the way, and
// the marks that stand in for a change the state could not take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "store.h"

namespace qz::spooler {

// A key for a new end: random, never 0.
std::uint64_t NewEndKey();

// Carries out the first `count` ends of `state`, in order: removes the
// files of each job that leaves (its spool file and marks), and appends to
// history.jsonl the records it does not hold yet. The ends from
// `firstFresh` on were recorded by the write just made: none of their
// records can be in the file yet, and the marks of the jobs they end go
// whether the job leaves or stays. Ends this process carried out before are
// passed over; failures are left for a later call. Gives, per end, whether
// it is carried out in full. Called under the store's lock, and only for
// ends the state on disk holds; `spool` is SpoolDir().
std::vector<bool> CarryOut(const State& state, std::size_t count, std::size_t firstFresh,
                           const std::filesystem::path& spool);

// Whether this process carried out the end with this key in full; it may
// then leave the state.
bool IsCarried(std::uint64_t key);
// Forgets the ends with these keys (they left the state).
void ForgetEnds(const std::vector<std::uint64_t>& keys);

// Ends the jobs that processes which ended left behind, and the changes
// that marks stand for (job_life.h): a job still being spooled by one is
// removed with its files; a job whose sender ended is printed when it was
// marked printed, deleted when a delete was asked for it, and fails with
// kSenderEnded otherwise; a job nobody sends is deleted when it is marked
// so. A job whose sender marked every byte sent shows printed (a status the
// mark holds, not a change to write). Marks no job needs any more are
// removed. True when the state changed.
// Throws StoreError when the marks cannot be read: then nothing is
// changed or removed. `spool` is SpoolDir().
bool Tidy(State& state, const std::filesystem::path& spool);

}  // namespace qz::spooler
