// What would make the job header writer refuse the job, checked before the
// first header record goes out, so that a refused open leaves nothing on the
// spool stream.
#pragma once

#include <cstdint>

#include "imgproc/rasterprep.h"

namespace rasterprep {

// The first of: compression outside 0-2 (kErrCompression), streamMode
// outside 0-1 (kErrStreamMode), headMoveMode outside 0-1 (kErrHeadMoveMode),
// a job name not terminated within its field (kErrJobName), a platen name
// longer than 32 bytes (kErrPlatenName); else 0.
std::int32_t CheckHeaderInputs(const YMJobParam& job);

}  // namespace rasterprep
