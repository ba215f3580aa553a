// Controls of an open page that the C interface does not offer, for the
// tools and benchmarks that link the library's core: the thread policy of
// the band stages and the stage timers; and the largest page the records
// of a job can carry.
#pragma once

#include <chrono>
#include <cstdint>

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

// The largest image a page takes with these records. widestBand: a plane
// line holds at most 65535 dots (65528 pixels, 32760 when x mode 3 doubles
// each pixel across, half again for a finishing-fluid block at halftone type
// 5); the open refuses a wider band with -243. mostLines: a line feed names
// raster lines 0 to 65535, and each page line gives one raster line (y mode
// 0), one and a half (y mode 4) or two (any other): 65536, 43691 or 32768
// lines. A page that makes a transfer file has one line each and bands of
// at most 65531 pixels.
// Lines a raw-input page always has: the raw file's first rawLineCount
// lines, then blank ones; a larger count reads no more.
inline constexpr std::int32_t kRawPageLines = 28800;

struct PageSizeLimits {
    std::int32_t widestBand = 0;
    std::int32_t mostLines = 0;
};
PageSizeLimits PageSizeLimitsOf(const YMJobParam& job, const YMPrintParam& print);

}  // namespace rasterprep
