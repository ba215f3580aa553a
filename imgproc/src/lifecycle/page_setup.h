// The set-up of a page: print mode, engine, streams, encoders, preview, job
// headers and raw input, in that order.
#pragma once

#include <cstdint>

#include "lifecycle/process_record.h"
#include "stages/stage_table.h"

namespace rasterprep {

// Runs the set-up on a record that holds the page's copies, its plane and
// channel counts, the band width, the user pointer and the callback. Stops
// at the first failing step and returns its code; what was made stays in the
// record for the release.
std::int32_t SetUpPage(ProcessRecord& record, const StageTable& stages);

}  // namespace rasterprep
