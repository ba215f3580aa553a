// The largest page the job's records can carry, for the hosts that check an
// image before they open a page for it.
#include "engine/raster_lines.h"
#include "encoder/plane_types.h"
#include "encoder/ym_plane_encoder.h"
#include "imgproc/page_controls.h"
#include "imgproc/transfer_format.h"
#include "joblang/joblang.h"
#include "lifecycle/plane_layout.h"
#include "records/ink_kinds.h"

namespace rasterprep {

namespace {

constexpr std::int32_t kWidestInput = 0xFFFF;

// The largest n in 0..top for which fits(n) holds, fits being true up to
// some n and false beyond it.
template <typename Fits>
std::int32_t LargestFitting(std::int32_t top, Fits fits) {
    std::int32_t low = 0;  // fits
    std::int32_t high = top + 1;  // does not fit
    if (fits(top)) return top;
    while (high - low > 1) {
        const std::int32_t mid = low + (high - low) / 2;
        (fits(mid) ? low : high) = mid;
    }
    return low;
}

// Whether every plane encoder of a page `width` pixels wide takes its lines:
// colour and white planes hold the same dots at any halftone type, so a
// colour block with white stands for them; the fluid block may hold more.
bool BandFits(const YMJobParam& job, const YMPrintParam& print, std::int32_t width) {
    PlaneEncoderConfig config;
    config.halftoneType = print.halftoneType;
    config.lineBytes = PlaneLineBytes(width, print.halftoneType, print.resolution.xMode);
    config.lineWidth = width;
    config.block = YMBlockDesc{1, kWhitePlaneType, -1, 0, 1, 0};
    if (!PlaneLinesFit(config)) return false;
    if (!HasFinishingFluid(job.extraInk)) return true;
    config.block = YMBlockDesc{0, -1, -1, 0, 1, 0};
    return PlaneLinesFit(config);
}

}  // namespace

PageSizeLimits PageSizeLimitsOf(const YMJobParam& job, const YMPrintParam& print) {
    PageSizeLimits limits;
    if (print.transferMode == 1) {
        // A transfer file: one mask line, named by its line feed, per line.
        limits.widestBand = transfer::kMaxWidth;
        limits.mostLines = static_cast<std::int32_t>(joblang::kLineFeedLines);
        return limits;
    }
    limits.widestBand = LargestFitting(kWidestInput, [&](std::int32_t width) {
        return BandFits(job, print, width);
    });
    const std::int32_t yMode = print.resolution.yMode;
    limits.mostLines = LargestFitting(static_cast<std::int32_t>(joblang::kLineFeedLines), [&](std::int32_t lines) {
        return RasterLinesOfRun(yMode, lines) <= joblang::kLineFeedLines;
    });
    return limits;
}

}  // namespace rasterprep
