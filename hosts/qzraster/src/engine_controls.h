// The engine's internal controls, for the hosts that link the image library
// itself: the thread policy of the band stages, the stage timers and the
// largest page. The
// exports never offer them, so a host over other stages runs without.
#pragma once

#include "imgproc/page_controls.h"
#include "imgproc/rasterprep.h"

namespace qzraster {

using EngineStageTimes = rasterprep::PageStageTimes;

struct EngineControls {
    // Sets the thread policy (serial: every piece on the calling thread) and
    // turns the stage timers on or off; false when the handle's engine is
    // not the production engine.
    bool (*configure)(YMHandle handle, bool serial, bool timers);
    // The stage times so far (read before the close, which frees them);
    // false as for configure.
    bool (*times)(YMHandle handle, EngineStageTimes& times);
    // The largest image a page of these records takes.
    rasterprep::PageSizeLimits (*limits)(const YMJobParam& job, const YMPrintParam& print);
};

// The controls of the production engine (library qzraster_engine).
const EngineControls& ProductionEngineControls();

}  // namespace qzraster
