// The processing engine behind a page handle, for benchmarks and tools that
// choose its thread policy or read its stage times. Internal: the exports
// never offer it.
#pragma once

#include "engine/ym_engine.h"
#include "imgproc/rasterprep.h"

namespace rasterprep {

// Null for no handle (0 or -1), or when the page's engine is missing or is
// not the production engine.
YMEngine* EngineOfHandle(YMHandle handle);

}  // namespace rasterprep
