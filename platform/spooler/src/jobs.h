// Jobs: spooling through a printer handle, delivery, and the job controls.
#pragma once

#include <cstdint>

#include "handles.h"

namespace qz::spooler {

// Deletes the document still open on the handle, never delivering it.
void AbandonDocument(HandleData& handle);

// Delivers job `id` in the calling thread: through the driver's language
// monitor (if any) and the port monitor, then records the outcome in the job
// and the history.
void DeliverJob(std::uint32_t id);

// The job-id of the job being delivered by the calling thread, or 0.
std::uint32_t CurrentDelivery();

}  // namespace qz::spooler
