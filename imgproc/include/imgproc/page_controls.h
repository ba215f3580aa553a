// Controls of an open page that the C interface does not offer, for the
// tools and benchmarks that link the library's core: the thread policy of
// the band stages and the stage timers.
#pragma once

#include <chrono>

#include "imgproc/rasterprep.h"

namespace rasterprep {

// Wall time of the page's stages inside the library, summed over the page:
// the band stages, the drain, the preview accumulation of the bands and the
// whole page end (the drain, the page-end records and the preview PNG).
struct PageStageTimes {
    std::chrono::nanoseconds separation{};
    std::chrono::nanoseconds choke{};
    std::chrono::nanoseconds halftoning{};
    std::chrono::nanoseconds output{};
    std::chrono::nanoseconds drain{};
    std::chrono::nanoseconds preview{};
    std::chrono::nanoseconds pageEnd{};
};

// Sets the thread policy of the page's band stages (serial: every piece on
// the calling thread) and turns its stage timers on or off; false for no
// handle (0 or -1) or when the page's engine is not the production engine.
bool ConfigurePage(YMHandle handle, bool serial, bool timers);

// The page's stage times so far (read before the close, which frees them);
// false as for ConfigurePage.
bool ReadPageStageTimes(YMHandle handle, PageStageTimes& times);

}  // namespace rasterprep
