// Making, feeding and freeing a preview.
#include "preview/ym_preview.h"

#include <algorithm>
#include <cstddef>
#include <new>

#include "preview/extra_ink_colours.h"
#include "preview/preview_geometry.h"
#include "records/ink_kinds.h"

namespace rasterprep {

// Fills a new record from the geometry PreviewGeometryFor derives from the platen size, the job's
// ink settings and the transparent colour; zeroed cells are allocated only when both grid sides
// are positive, and a failed allocation deletes the record and returns null.
YMPreview* CreateYMPreview(const YMJobParam* job, const YMPrintParam* print, std::int32_t bandWidth) {
    if (job == nullptr || print == nullptr) return nullptr;
    auto* preview = new (std::nothrow) YMPreview;
    if (preview == nullptr) return nullptr;

    const PreviewGeometry g = PreviewGeometryFor(job->platen.width, job->platen.height);
    preview->bandWidth = bandWidth;
    preview->platenWidth = job->platen.width;
    preview->platenHeight = job->platen.height;
    preview->gridWidth = g.gridWidth;
    preview->gridHeight = g.gridHeight;
    preview->thumbWidth = g.thumbWidth;
    preview->thumbHeight = g.thumbHeight;
    preview->step = g.step;
    preview->samplesPerCell = g.samplesPerCell;
    preview->inkSelect = job->inkSelect;
    preview->extraInk = job->extraInk;
    preview->transparentOn = print->transparentColorOn;
    // Red sits in the low byte: 0x00FF8040 gives red 0x40, green 0x80 and blue 0xFF.
    const auto colour = static_cast<std::uint32_t>(print->transparentColor);
    preview->transparentRed = static_cast<std::int32_t>(colour & 0xFF);
    preview->transparentGreen = static_cast<std::int32_t>((colour >> 8) & 0xFF);
    preview->transparentBlue = static_cast<std::int32_t>((colour >> 16) & 0xFF);
    // Widened before multiplying so the square is formed in 64 bits; the render compares squared
    // colour distances against it.
    preview->toleranceSquared = std::int64_t{print->tolerance} * print->tolerance;

    if (g.gridWidth > 0 && g.gridHeight > 0) {
        try {
            preview->cells.resize(static_cast<std::size_t>(g.gridWidth) *
                                  static_cast<std::size_t>(g.gridHeight));
        } catch (const std::bad_alloc&) {
            delete preview;
            return nullptr;
        }
    }
    return preview;
}

std::int32_t AccumulateYMPreview(YMPreview* preview, const std::uint8_t* rgb,
                                 const std::uint8_t* mask, const std::uint8_t* extraInk,
                                 std::int32_t firstLine, std::int32_t lineCount) {
    // Once the render has averaged the sums, further lines are ignored, so every line must be fed
    // before the first render.
    if (preview == nullptr || rgb == nullptr || !preview->HasCells() || preview->averaged) return 0;
    const std::int64_t step = preview->step;
    const std::int64_t bandWidth = std::max(preview->bandWidth, 0);
    // Pixels to the right of the platen or of the band are not sampled.
    const std::int64_t right = std::min<std::int64_t>(preview->platenWidth, bandWidth);
    // Extra-ink bytes are read only when the job's kind adds two special channels and the caller
    // passed them.
    const bool inks = extraInk != nullptr && HasExtraChannels(preview->extraInk);

    for (std::int32_t i = 0; i < lineCount; ++i) {
        const std::int64_t line = std::int64_t{firstLine} + i;
        // Which lines are sampled follows the furthest line seen so far.
        const std::int64_t last = std::max<std::int64_t>(preview->lastLine, line + 1);
        preview->lastLine = static_cast<std::int32_t>(std::min<std::int64_t>(last, INT32_MAX));
        if (preview->lastLine % step != 0) continue;
        if (line < 0 || line >= preview->platenHeight) continue;

        PreviewCell* cellRow = preview->cells.data() +
                               static_cast<std::size_t>(line * preview->gridHeight / preview->platenHeight) *
                                   static_cast<std::size_t>(preview->gridWidth);
        // Band line i starts i * bandWidth pixels in; rgb holds three bytes per pixel, mask one,
        // extraInk two.
        const std::size_t lineStart = static_cast<std::size_t>(i) * static_cast<std::size_t>(bandWidth);
        for (std::int64_t x = 0; x < right; x += step) {
            const std::size_t pixel = lineStart + static_cast<std::size_t>(x);
            const std::uint8_t* p = rgb + pixel * 3;
            PreviewRgb colour = {p[0], p[1], p[2]};
            const std::int32_t coverage = mask != nullptr ? mask[pixel] : 255;
            const std::optional<PreviewRgb> ink =
                inks ? ExtraInkColour(preview->extraInk, extraInk[pixel * 2], extraInk[pixel * 2 + 1])
                     : std::nullopt;
            // An extra-ink colour replaces the sample even on white paper; pure white without one
            // adds nothing, so coverage sums only inked samples.
            if (ink) {
                colour = *ink;
            } else if (colour[0] == 255 && colour[1] == 255 && colour[2] == 255) {
                continue;  // paper: neither colour nor coverage
            }
            // Columns map the same way; since x stays below platenWidth, the index stays below
            // gridWidth.
            PreviewCell& cell = cellRow[x * preview->gridWidth / preview->platenWidth];
            cell.red += colour[0];
            cell.green += colour[1];
            cell.blue += colour[2];
            cell.coverage += coverage;
        }
    }
    return 0;
}

std::unique_ptr<Preview> YMPreview::Open(const YMJobParam& job, const YMPrintParam& print,
                                         std::int32_t bandWidth, std::int32_t& error) {
    error = 0;
    // Unlike MakeProductionPreview, a failed record falls back to a default YMPreview without
    // cells, so null comes back only when that fallback fails too.
    YMPreview* preview = CreateYMPreview(&job, &print, bandWidth);
    if (preview == nullptr) preview = new (std::nothrow) YMPreview;
    return std::unique_ptr<Preview>(preview);
}

std::int32_t YMPreview::Accumulate(const std::uint8_t* rgb, const std::uint8_t* mask,
                                   const std::uint8_t* special, std::int32_t firstLine,
                                   std::int32_t lineCount) {
    return AccumulateYMPreview(this, rgb, mask, special, firstLine, lineCount);
}

std::int32_t YMPreview::EncodePng(std::vector<std::uint8_t>& png) {
    return YMEncodePreviewPng(this, png);
}

// Deleting null does nothing, so freeing no preview is allowed.
std::int32_t FreeYMPreview(YMPreview* preview) {
    delete preview;
    return 0;
}

}  // namespace rasterprep
