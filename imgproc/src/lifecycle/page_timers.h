// The stage timers of the page behind a handle, for the tools and benchmarks
// that link the library's core. Internal: the exports never offer them.
#pragma once

#include <cstdint>

#include "engine/stage_timers.h"
#include "imgproc/rasterprep.h"

namespace rasterprep {

// Turns the timers of the page behind `handle` on or off: the preview
// accumulation, the page end, and the band stages and drain of its engine.
// The open is timed always (once per page; no handle exists before it).
// False for no handle (0 or -1) or when the page's engine has no stage
// timers (it is not the production engine).
bool SetPageTimers(YMHandle handle, bool on);

// The page's stage times so far, all but the close; false as above.
bool ReadPageTimes(YMHandle handle, StageTimes& times);

// Closes the page as CloseYMImgProcessParam does and sets `times.close` to
// the wall time it took; the other fields are left as they were.
std::int32_t ClosePageTimed(YMHandle handle, StageTimes& times);

}  // namespace rasterprep
