// Jobs: spooling through a printer handle, delivery, and the job controls.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "handles.h"
#include "portlock.h"
#include "store.h"

namespace qz::spooler {

// Deletes the document still open on the handle, never delivering it.
void AbandonDocument(HandleData& handle);

// A job this process claimed for its delivery, as the change that claimed
// it wrote the state; with its port's lock when the port was free then (the
// job is printing already).
struct ClaimedJob {
    State state;
    std::unique_ptr<PortLock> port;
};

// Claims `job` of `state` for a delivery by this process when it is
// deliverable: it is queued (status 0, no error) with this process as its
// sender, so that should the process end before the job's end is recorded,
// the job fails for a restart instead of waiting for nobody; printing
// already when its port is free. The caller writes the change, then calls
// DeliverJob with `claim`.
bool ClaimJob(State& state, JobRecord& job, std::optional<ClaimedJob>* claim);

// Delivers job `id`, claimed by ClaimJob in a change the store took, in the
// calling thread: the job waits for its port as a queued job (one paused or
// deleted meanwhile is left as the control made it), then goes through the
// driver's language monitor (if any) and the port monitor; the outcome is
// recorded in the job and the history, and given. Of two callers at once
// only one claims a job, so only one delivers it.
JobOutcome DeliverJob(std::uint32_t id, ClaimedJob& claim);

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
