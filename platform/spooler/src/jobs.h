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
// and the history. The job is claimed in the same update of the store that
// tests it, so of two callers at once only one delivers it; a job that is no
// longer deliverable is left as it is.
void DeliverJob(std::uint32_t id);

// The job-id of the job being delivered by the calling thread, or 0.
std::uint32_t CurrentDelivery();

// Called by a port monitor whose device did not take job `jobId` whole though
// every write succeeded (the printer's end of the connection failed before
// it closed): the job's delivery fails with `error`, even where a language
// monitor between drops the port monitor's EndDocPort result.
void NotePortFailure(std::uint32_t jobId, win::DWORD error);

}  // namespace qz::spooler
