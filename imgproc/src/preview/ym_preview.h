// The page preview: the band pixels sampled into a coarse grid of averaging
// cells laid over the platen, resampled at the end of the page to a small
// thumbnail, composited over a background that shows the ink selection, and
// encoded as an 8-bit RGB PNG file in memory.
//
// Page pixel x and page line L lie at x/600 and L/600 inch, the unit of the
// platen size.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "imgproc/rasterprep.h"
#include "stages/preview.h"

namespace rasterprep {

// One averaging cell: sums while the page is sampled, averages after the
// render (colour times the share of non-white samples, and coverage).
struct PreviewCell {
    std::int64_t red = 0;
    std::int64_t green = 0;
    std::int64_t blue = 0;
    std::int64_t coverage = 0;
};

// The page preview; its stage calls are the functions below.
struct YMPreview final : Preview {
    // The preview of a page. One whose record cannot be made still comes
    // back without cells: it samples nothing and encodes an empty image, so
    // the page goes on with an empty preview payload. Null (with `error` 0:
    // out of memory) only when not even that can be made.
    static std::unique_ptr<Preview> Open(const YMJobParam& job, const YMPrintParam& print,
                                         std::int32_t bandWidth, std::int32_t& error);

    std::int32_t Accumulate(const std::uint8_t* rgb, const std::uint8_t* mask,
                            const std::uint8_t* special, std::int32_t firstLine,
                            std::int32_t lineCount) override;
    std::int32_t EncodePng(std::vector<std::uint8_t>& png) override;

    std::int32_t bandWidth = 0;     // pixels per band line
    std::int32_t platenWidth = 0;   // 1/600 inch
    std::int32_t platenHeight = 0;
    std::int32_t gridWidth = 0;     // cells across; 0: no preview
    std::int32_t gridHeight = 0;    // cells down; 0: no preview
    std::int32_t thumbWidth = 0;    // PNG pixels
    std::int32_t thumbHeight = 0;
    std::int32_t lastLine = 0;      // highest page line seen + 1
    std::int32_t inkSelect = 0;     // 0 colour, 1 white, 2 colour + white, 3 black
    std::int32_t extraInk = 0;
    std::int32_t transparentOn = 0;
    std::int32_t transparentRed = 0;
    std::int32_t transparentGreen = 0;
    std::int32_t transparentBlue = 0;
    std::int64_t toleranceSquared = 0;
    std::int32_t step = 1;            // every step-th pixel of every step-th line is sampled
    std::int32_t samplesPerCell = 0;  // samples a cell receives on a full page
    bool averaged = false;            // the render divides the sums once
    std::vector<PreviewCell> cells;   // gridWidth x gridHeight, row by row

    bool HasCells() const { return !cells.empty(); }
};

// A new preview for the job's platen, ink selection and extra inks and the
// print record's transparent colour, with zeroed cells; a platen too small
// for one cell gives a preview without cells. Null when the memory cannot be
// had.
YMPreview* CreateYMPreview(const YMJobParam* job, const YMPrintParam* print, std::int32_t bandWidth);

// Samples `lineCount` band lines of `rgb` (3 bytes per pixel); line i is page
// line firstLine + i. `mask` (bandWidth bytes per line) gives each pixel's
// coverage, else 255; `extraInk` holds the two extra-ink values of each
// pixel. Nothing happens without a preview or rows. Returns 0.
std::int32_t AccumulateYMPreview(YMPreview* preview, const std::uint8_t* rgb,
                                 const std::uint8_t* mask, const std::uint8_t* extraInk,
                                 std::int32_t firstLine, std::int32_t lineCount);

// Averages, resamples, applies the transparent colour and composites into
// thumbWidth x thumbHeight pixels of red, green, blue, rows top to bottom.
// A preview without cells renders nothing (an empty buffer). Returns 0, or
// kErrBadArgument without a preview.
std::int32_t RenderYMPreview(YMPreview* preview, std::vector<std::uint8_t>& rgb);

// Renders the preview and encodes it as a PNG file into `png`. Returns 0,
// -1 when the PNG writer cannot be made, -2 when its image information
// cannot be made; `png` is empty on every failure and for a preview without
// cells.
std::int32_t YMEncodePreviewPng(YMPreview* preview, std::vector<std::uint8_t>& png);

// Frees the preview; nothing for none. Returns 0.
std::int32_t FreeYMPreview(YMPreview* preview);

}  // namespace rasterprep
