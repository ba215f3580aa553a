// The halftone engine of a page: one algorithm, chosen by the job's
// HalftoneType, that turns every channel line of 16-bit ink levels into dot
// bits (or 2-bit dot codes). The processing engine makes one per page, calls
// it for every output line and range of channels, and frees it with the
// page.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <variant>

#include "halftone/bh13.h"
#include "halftone/errdiff_state.h"
#include "halftone/halftone_type.h"
#include "halftone/pass_through.h"
#include "halftone/random_threshold.h"
#include "imgproc/rasterprep.h"
#include "lines/line_set.h"
#include "printmode/block_desc.h"
#include "stages/halftone.h"

namespace rasterprep {

struct ErrdiffStateFree {
    void operator()(ErrdiffState* state) const { DestroyErrdiffState(state); }
};
struct BH13StateFree {
    void operator()(BH13State* state) const { FreeBH13State(state); }
};

// The state of the engine's type, or none.
using HalftoneState =
    std::variant<std::monostate, std::unique_ptr<RandomThresholdState>,
                 std::unique_ptr<PassThroughState>, std::unique_ptr<ErrdiffState, ErrdiffStateFree>,
                 std::unique_ptr<BH13State, BH13StateFree>>;

// The halftone engine of the page; its stage calls are the functions below.
struct YMHalftone final : HalftoneEngine {
    // An engine for `config`, or null with `error` set to kErrHalftoneCreate.
    static std::unique_ptr<HalftoneEngine> Open(const HalftoneConfig& config, std::int32_t& error);

    std::int32_t Line(const LineRecord& in, LineRecord& out, std::int32_t first,
                      std::int32_t last) override;
    std::int32_t LineSplit(const LineRecord& in, LineRecord& out, std::int32_t first,
                           std::int32_t last) override;
    // ConvertRawLine (raw_line.h) with the engine's planes and first white
    // channel.
    std::int32_t ConvertRawLine(ColourConverter& converter, const std::uint8_t* pixels,
                                std::uint16_t* const* lines, std::int32_t pixelCount,
                                std::int32_t lineWidth, std::int32_t offset) override;
    std::int32_t Reset() override;
    // Frees the state; the close code (as CloseYMHalftone). The engine is
    // then no longer usable: a second release answers kErrHalftoneClose,
    // every other call as for a missing engine.
    std::int32_t Release() override;

    HalftoneType type = RandomThreshold;
    HalftoneState state;
    // 1 after creation and after a reset; every line call clears it (from
    // several threads at once, hence atomic).
    std::atomic<int> fresh{0};
    std::int32_t blockChannelFlag = 0;  // 1: some graphics block of the page prints white
    std::int32_t planes = 0;            // channels of a line, 1..7
    std::int32_t splitChannel = 0;      // the first white channel
    // What the state was made for: line calls may not be wider.
    std::int32_t width = 0;        // input pixels
    std::int32_t doubleWidth = 0;  // 1: every level gives two dots
    bool released = false;
};

// The handle of a failed creation (all bits set).
YMHalftone* InvalidHalftone();
// Neither null, the failed-creation handle nor released.
bool IsUsableHalftone(const YMHalftone* engine);

// Makes an engine for lines of `width` input pixels and `planes` channels.
// Double width when resolution.xMode is 3 and rawInput is 0.
// blockChannelFlag is 1 when some block has whiteCodeA 0 or more. The BH13
// arguments go to the BH13 states only. *error (if given) is 0, or
// kErrHalftoneCreate with the invalid handle returned and nothing left
// allocated: for a type outside 0..6, planes outside 1..7, a negative width,
// blocks missing for a positive blockCount, or a state that cannot be made.
YMHalftone* OpenYMHalftone(HalftoneType type, RESOLUTION resolution, int rawInput, int width,
                           int planes, int splitChannel, int bh13TableFromFile,
                           const char* bh13TablePath, int blockCount, const YMBlockDesc* blocks,
                           int* error);

// Frees the state and the record. 0; kErrHalftoneClose for no engine;
// kErrHalftoneNoState for a RandomThreshold engine without its state (the
// record is freed all the same).
int CloseYMHalftone(YMHalftone* engine);

// Puts the error-diffusion and BH13 states back to their state after
// creation (their generators keep their place), unless the engine is still
// fresh; the random threshold goes back to the page's first line in any
// case. 0, or kErrHalftoneReset for no engine.
int ResetYMHalftone(YMHalftone* engine);

// Halftones channels first..last (inclusive) of one line of `in` (16-bit,
// its samples are the width) into `out` (8-bit). Always copies the blank
// and lead-in flags first; a blank line, or no engine, returns 0 with no dot
// byte written and no state moved (a blank line still counts as a line of
// the page for the random threshold, whose generators follow that count). Concurrent calls for disjoint channel
// ranges are safe. Codes: kErrHalftoneNoLines when a set or its line array
// is missing; kErrHalftoneLineFit when the range is outside the channels of
// the engine or of either set, the line is wider than the engine, a plane
// line is missing or the output lines are too short for the dots.
int YMHalftoneLine(YMHalftone* engine, const LineRecord* in, LineRecord* out, int first, int last);

// As YMHalftoneLine, but a range that straddles the first white channel is
// done as two calls, one on each side of it.
int YMHalftoneLineSplit(YMHalftone* engine, const LineRecord* in, LineRecord* out, int first,
                        int last);

}  // namespace rasterprep
