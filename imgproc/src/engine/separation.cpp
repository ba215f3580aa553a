// Colour separation of a band, on four line slices at once.
#include <array>

#include "engine/white_only_grey.h"
#include "engine/ym_engine.h"
#include "imgproc/rasterprep_codes.h"

namespace rasterprep {

namespace {

// Slice s holds band lines [Start(s), Start(s + 1)): the quarter boundaries
// h/4, 2h/4 and 3h/4 in integer division, so a short band fills the last
// slices first (h = 1: slice 3; h = 2: slices 1 and 3).
std::int32_t SliceStart(std::int32_t lineCount, std::int32_t slice) {
    return static_cast<std::int32_t>(static_cast<std::int64_t>(lineCount) * slice / 4);
}

}  // namespace

std::int32_t YMEngine::SeparateSlice(const BandInput& band, std::int32_t lineCount,
                                     LineSet& separated, std::int32_t whiteCurve,
                                     std::int32_t slice) {
    const auto width = static_cast<std::size_t>(bandWidth_);
    const std::int32_t end = SliceStart(lineCount, slice + 1);
    for (std::int32_t i = SliceStart(lineCount, slice); i < end; ++i) {
        const auto line = static_cast<std::size_t>(i);
        if (!converter_ || !lookupTable_) return kErrEngineNoConverter;

        ColourLine in;
        in.rgb = band.rgb + 3 * width * line;
        in.mask = band.mask != nullptr ? band.mask + width * line : nullptr;
        in.special = band.special != nullptr ? band.special + 2 * width * line : nullptr;
        in.width = bandWidth_;
        in.startOffset = startOffset_;
        in.binaryMode = whiteCurve;
        in.slice = slice;

        // The transparent colour takes the line as it is (a white-only
        // converter keeps its own copy), before it turns grey.
        std::int32_t code = converter_->RegisterTransparentRow(slice, in.rgb);
        if (code < 0) return code;

        // A white-only page separates the grey of each line; the grey goes
        // to the slice's own line, never into the caller's rows.
        if (whiteOnly_) {
            std::vector<std::uint8_t>& grey = greyLines_[static_cast<std::size_t>(slice)];
            GreyRgbLine(in.rgb, width, grey.data());
            in.rgb = grey.data();
        }

        LineRecord& out = separated[i];
        out.blank = 0;
        code = converter_->ConvertLine(*lookupTable_, in, out);
        if (code < 0) return code;
    }
    return 0;
}

std::int32_t YMEngine::SeparateBand(const BandInput& band, std::int32_t /*bandTop*/,
                                    std::int32_t lineCount, LineSet& separated,
                                    std::int32_t whiteCurve) {
    if (!Present()) return kErrBandNoEngine;
    if (lineCount < 0 || lineCount > separated.size()) return kErrBadArgument;
    StageClock clock(timersOn_, times_.separation);

    if (band.rgb == nullptr) {
        for (std::int32_t i = 0; i < separated.size(); ++i) separated[i].blank = 1;
        return 0;
    }
    if (whiteOnly_ && greyLines_[0].size() < static_cast<std::size_t>(bandWidth_) * 3) {
        return kErrEngineNoConverter;
    }

    // Slices 3, 2 and 1 on workers, slice 0 on the calling thread.
    StagePlan plan;
    for (std::int32_t slice = kSlices - 1; slice >= 1; --slice) plan.AddWorker(slice);
    plan.callerPiece = 0;

    auto runSlice = [&](std::int32_t slice) {
        return SeparateSlice(band, lineCount, separated, whiteCurve, slice);
    };
    std::array<PieceResult, kMaxStagePieces> results;
    const std::int32_t started = runner_.Run(plan, runSlice, results);
    if (started < 0) return started;

    // The first failing slice in slice order decides.
    for (const PieceResult& result : results) {
        if (result.exception) std::rethrow_exception(result.exception);
        if (result.code < 0) return result.code;
    }
    return 0;
}

}  // namespace rasterprep
