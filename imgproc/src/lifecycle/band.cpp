// One band of the page through the pipeline.
#include <algorithm>

#include "imgproc/rasterprep_codes.h"
#include "lifecycle/page.h"
#include "lifecycle/plane_layout.h"
#include "stages/stage_table.h"

namespace rasterprep {

namespace {

constexpr std::size_t kRgbaPixelBytes = 4;

// Every form but plain RGB carries four bytes a pixel, the special-ink form included.
bool IsRgba(BandForm form) { return form != BandForm::kRgb; }

// Splits RGBA rows into the RGB buffer and the mask (the alpha); null rows
// give an all-zero band.
void SplitRgba(const std::uint8_t* rows, std::size_t pixels, std::uint8_t* rgb,
               std::uint8_t* mask) {
    // The buffers are still filled, so later stages read zeros rather than an earlier band's
    // bytes.
    if (rows == nullptr) {
        std::fill_n(rgb, pixels * 3, std::uint8_t{0});
        std::fill_n(mask, pixels, std::uint8_t{0});
        return;
    }
    // The RGB of pixel p goes to bytes 3p..3p+2 and its alpha to mask[p]; for p = 2 that is
    // rgb[6..8] and mask[2].
    for (std::size_t p = 0; p < pixels; ++p) {
        const std::uint8_t* pixel = rows + p * kRgbaPixelBytes;
        rgb[p * 3] = pixel[0];
        rgb[p * 3 + 1] = pixel[1];
        rgb[p * 3 + 2] = pixel[2];
        mask[p] = pixel[3];
    }
}

std::int32_t RunBand(ProcessRecord& record, const BandCall& call) {
    const BITMAPINFOHEADER* header = call.header;
    // The band must have the width the record was set up for and at least one line.
    if (header == nullptr || header->biWidth != record.bandWidth || header->biHeight < 1) {
        return kErrBadArgument;
    }
    const std::int32_t height = header->biHeight;
    const std::int32_t slotFactor = SlotFactor(record.print.resolution.yMode);

    BandNeeds needs;
    needs.height = height;
    needs.width = record.bandWidth;
    needs.planes = record.planeCount;
    needs.channels = record.channelCount;
    needs.planeLineBytes = record.planeLineBytes;
    // Two records per band line hold every raster line it can give; the
    // special-ink form keeps room for 2 x slot factor per line.
    needs.halftonedLines = call.form == BandForm::kRgbaSpecial
                               ? std::int64_t{2} * slotFactor * height
                               : std::int64_t{2} * height;
    needs.rgb = IsRgba(call.form);
    // The mask holds the alpha of the RGBA forms, or, for plain RGB, the mask a transfer reader
    // supplies.
    needs.mask = IsRgba(call.form) || record.transferReader != nullptr;
    // Example: with slot factor 2 and height 64, the special-ink form asks for 256 halftoned
    // records and the others for 128. On failure every buffer has already been released.
    std::int32_t code = record.band.Reserve(needs, Stages().lineSet);
    if (code < 0) return code;

    BandInput input;
    if (IsRgba(call.form)) {
        SplitRgba(call.rows,
                  static_cast<std::size_t>(record.bandWidth) * static_cast<std::size_t>(height),
                  record.band.rgb(), record.band.mask());
        input.rgb = record.band.rgb();
        input.mask = record.band.mask();
        input.special = call.form == BandForm::kRgbaSpecial ? call.special : nullptr;
    } else {
        // Plain RGB rows are read where they lie, with no copy.
        input.rgb = call.rows;
        if (record.transferReader) {
            input.mask = record.band.mask();
            code = record.transferReader->ReadMask(record.bandWidth, call.bandTop, height,
                                                   record.band.mask());
            if (code < 0) return code;
        }
    }

    // A blank band gives the preview nothing to sample.
    if (record.preview && input.rgb != nullptr) {
        const StageClock clock(record.timersOn, record.times.preview);
        code = record.preview->Accumulate(input.rgb, input.mask, input.special, call.bandTop, height);
        if (code < 0) return code;
    }

    Engine* engine = record.engine.get();
    if (engine == nullptr) return kErrBandNoEngine;
    // The steps run in this order, each reading the set the one before wrote: separated, then
    // choked, then halftoned. Any negative code stops the band.
    code = engine->SeparateBand(input, call.bandTop, height, record.band.separated(), call.whiteCurve);
    if (code < 0) return code;
    code = engine->CutWhiteBand(record.band.separated(), record.band.choked(), height);
    if (code < 0) return code;
    code = engine->MakeBlockData(record.band.choked(), record.band.halftoned(), height,
                                 record.print.resolution);
    if (code < 0) return code;

    const BlockEncoders encoders(record);
    return engine->OutputBand(encoders.Output(record.band.halftonedOrNull()),
                              record.band.halftoned(), record.band.choked(), height, slotFactor,
                              call.altFlag);
}

}  // namespace

std::int32_t ProcessBand(ProcessRecord& record, const BandCall& call) {
    // Raw input printed the whole page at open.
    if (record.rawDone) return 0;
    std::int32_t code;
    try {
        // Any exception from the pipeline becomes kErrException instead of leaving the band call.
        code = RunBand(record, call);
    } catch (...) {
        code = kErrException;
    }
    // Any failed band marks the page as failed; a later success does not clear that mark.
    if (code < 0) record.pageFailed = true;
    return code;
}

}  // namespace rasterprep
