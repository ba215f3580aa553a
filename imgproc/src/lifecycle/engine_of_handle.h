// The processing engine behind a page handle, for benchmarks and tools that
// choose its thread policy or read its stage times (their run options are
// engine/ym_engine.h's). Internal: the exports never offer it.
#pragma once

#include "imgproc/rasterprep.h"
#include "stages/engine.h"

namespace rasterprep {

// Null for no handle (0 or -1), or when the page has no engine.
Engine* EngineOfHandle(YMHandle handle);

}  // namespace rasterprep
