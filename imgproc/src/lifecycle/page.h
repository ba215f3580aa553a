// The life of one page behind a processing handle: open, bands, page end,
// close. These are the bodies of the exports; each returns a code and lets
// no exception out.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "imgproc/rasterprep.h"
#include "lifecycle/process_record.h"

namespace rasterprep {

struct OpenArgs {
    const YMJobParam* job = nullptr;
    const YMPrintParam* print = nullptr;
    std::int32_t bandWidth = 0;
    void* user = nullptr;
    YMWriteCallback write = nullptr;
};

// Builds the page: copies the records, runs the AutoSetting step and the
// set-up, and opens the transfer file. On failure releases whatever was made
// and returns null with `error` set; else `error` is 0.
std::unique_ptr<ProcessRecord> OpenPage(const OpenArgs& args, std::int32_t& error);

enum class BandForm {
    kRgb,          // 3 bytes per pixel
    kRgba,         // 4 bytes per pixel, the alpha is the mask
    kRgbaSpecial,  // as kRgba, with a 2-byte special-ink plane
};

struct BandCall {
    BandForm form = BandForm::kRgb;
    const std::uint8_t* rows = nullptr;
    const std::uint8_t* special = nullptr;
    const BITMAPINFOHEADER* header = nullptr;
    std::int32_t bandTop = 0;
    std::int32_t altFlag = 0;
    std::int32_t whiteCurve = 0;
};

// One band through the pipeline. A failure marks the page failed.
std::int32_t ProcessBand(ProcessRecord& record, const BandCall& band);

// The page end: drain, preview, empty blocks, graphics ends, flushes and the
// page-end records. A failure marks the page failed.
std::int32_t EndPage(ProcessRecord& record, std::int32_t altFlag);

// Writes the end of the job unless the page failed, releases everything and
// frees the record. With `closeTime`, adds the wall time of all that to it.
std::int32_t ClosePage(std::unique_ptr<ProcessRecord> record,
                       std::chrono::nanoseconds* closeTime = nullptr);

// Releases every stage the record holds, without writing. Returns the first
// failure in the order: transfer reader; from the highest slot down, stream
// then encoder; engine.
std::int32_t ReleasePage(ProcessRecord& record);

}  // namespace rasterprep
