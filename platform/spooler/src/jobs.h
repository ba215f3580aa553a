// Jobs: spooling through a printer handle, delivery, and the job controls.
#pragma once

#include <cstdint>

#include "handles.h"
#include "store.h"

namespace qz::spooler {

// Deletes the document still open on the handle, never delivering it.
void AbandonDocument(HandleData& handle);

// Whether `job` may be sent to its port now: a job of its own (not injected)
// that is neither held, failed, being deleted, spooling, printing nor printed.
bool Deliverable(const JobRecord& job);

// Delivers job `id` in the calling thread: through the driver's language
// monitor (if any) and the port monitor, then records the outcome in the job
// and the history, and gives it. The job is claimed in the same update of
// the store that tests it, so of two callers at once only one delivers it;
// a job that is no longer deliverable is left as it is (not sent), one that
// is gone was deleted. Throws StoreError when the claim cannot be written.
JobOutcome DeliverJob(std::uint32_t id);

// The outcome of kind `kind` for job `id`, nothing else told.
inline JobOutcome OutcomeOf(std::uint32_t id, JobOutcome::Kind kind = JobOutcome::Kind::kNotSent) {
    JobOutcome outcome;
    outcome.jobId = id;
    outcome.kind = kind;
    return outcome;
}

// Keeps `outcome` as this thread's LastJobOutcome.
void SetLastOutcome(JobOutcome outcome);

// The job-id of the job being delivered by the calling thread, or 0.
std::uint32_t CurrentDelivery();

}  // namespace qz::spooler
