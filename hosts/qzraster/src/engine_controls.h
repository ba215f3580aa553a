// The engine's internal controls, for the hosts that link the image library
// itself: the thread policy of the band stages and the stage timers. The
// exports never offer them, so a host over other stages runs without.
#pragma once

#include <chrono>

#include "imgproc/rasterprep.h"

namespace qzraster {

// Wall time of the page's stages inside the library, summed over the page:
// the band stages, the drain, the preview accumulation of the bands and the
// whole page end (the drain, the page-end records and the preview PNG).
struct EngineStageTimes {
    std::chrono::nanoseconds separation{};
    std::chrono::nanoseconds choke{};
    std::chrono::nanoseconds halftoning{};
    std::chrono::nanoseconds output{};
    std::chrono::nanoseconds drain{};
    std::chrono::nanoseconds preview{};
    std::chrono::nanoseconds pageEnd{};
};

struct EngineControls {
    // Sets the thread policy (serial: every piece on the calling thread) and
    // turns the stage timers on or off; false when the handle's engine is
    // not the production engine.
    bool (*configure)(YMHandle handle, bool serial, bool timers);
    // The stage times so far (read before the close, which frees them);
    // false as for configure.
    bool (*times)(YMHandle handle, EngineStageTimes& times);
};

// The controls of the production engine (library qzraster_engine).
const EngineControls& ProductionEngineControls();

}  // namespace qzraster
