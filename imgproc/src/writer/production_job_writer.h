// The production job-language writer behind the page's writer seam. One is
// made per page; the streams it makes share the page's verify copy.
#pragma once

#include <memory>

#include "stages/job_writer.h"

namespace rasterprep {

std::unique_ptr<JobWriter> MakeProductionJobWriter();

}  // namespace rasterprep
