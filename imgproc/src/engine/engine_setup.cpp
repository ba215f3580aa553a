// Building and freeing the engine.
#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>

#include "engine/cut_white_null.h"
#include "engine/ym_engine.h"
#include "imgproc/rasterprep_codes.h"
#include "records/ink_kinds.h"
#include "stages/stage_table.h"

namespace rasterprep {

namespace {

// A factory that made nothing and gave no code ran out of memory.
std::int32_t MadeNothing(std::int32_t error) { return error < 0 ? error : kErrOutOfMemory; }

// r: the larger vertical choke radius, when white is used; else 0.
std::int64_t WindowRadius(const YMWhiteParam& white) {
    if (white.whiteUsed == 0) return 0;
    // The max with 0 keeps a negative radius from making the window smaller than one line; chokeY
    // 3 and antiblurY 5 give r = 5 and an 11-line window.
    return std::max<std::int64_t>({0, white.chokeY, white.antiblurY});
}

bool ChokeRadiiSet(const YMWhiteParam& white) {
    // Any nonzero radius, horizontal or vertical, calls for the real choke; with all four at 0
    // MakeChoke uses the pass-through one.
    return white.chokeX != 0 || white.chokeY != 0 || white.antiblurX != 0 || white.antiblurY != 0;
}

std::unique_ptr<LineSet> MakeSet(const StageTable& stages, const LineSetShape& shape) {
    try {
        // A table with no line-set factory, or a factory that throws bad_alloc or length_error,
        // gives null, which callers report as kErrWindowSet; any other exception passes out.
        return stages.lineSet ? stages.lineSet(shape) : nullptr;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return nullptr;
}

}  // namespace

std::int32_t YMEngine::SetUp(const EngineSetUp& s) {
    if (!Present() || s.print == nullptr || s.job == nullptr) return kErrBandNoEngine;
    print_ = s.print;
    job_ = s.job;
    planes_ = s.planes;
    channels_ = s.channels;
    bandWidth_ = s.bandWidth;
    engineWidth_ = s.engineWidth;
    planeLineBytes_ = s.planeLineBytes;
    startOffset_ = 0;
    whiteOnly_ = s.whiteOnly;
    colour_ = s.job->inkSelect != 1;
    white_ = s.print->white.whiteUsed != 0;
    special_ = HasExtraChannels(s.job->extraInk);
    // The ranges are planned before any stage is made; the band halftoning and the drain read them
    // to choose their calls.
    ranges_ = PlanHalftoneRanges(colour_, special_, white_, planes_, channels_);
    return MakeStages(s);
}

std::int32_t YMEngine::MakeStages(const EngineSetUp& s) {
    const StageTable& stages = Stages();
    const YMPrintParam& print = *print_;
    std::int32_t error = 0;

    // 1. Colour converter.
    if (!stages.colourConverter) return kErrStageMissing;
    // A factory that fails may set `error`; MadeNothing passes a negative code on and turns a null
    // result with no code into out of memory.
    converter_ = stages.colourConverter(
        ColourConverterConfig{&print, channels_, bandWidth_, whiteOnly_}, error);
    if (!converter_) return MadeNothing(error);

    // 2. The window: 2r + 1 lines, read from -(r + 1) on.
    const std::int64_t radius = WindowRadius(print.white);
    // 2r + 1 is formed in 64 bits, so a radius too large for a 32-bit window size fails here
    // instead of wrapping.
    if (2 * radius + 1 > std::numeric_limits<std::int32_t>::max()) return kErrWindowSet;
    // The size must be set before step 4, which makes the window with windowSize_ lines.
    windowSize_ = static_cast<std::int32_t>(2 * radius + 1);
    writeIndex_ = 0;
    // Each push advances the read index once, so it reaches slot 0 on the (r + 1)th push; with r =
    // 2 it goes -3, -2, -1, 0, and the third push reads the first line with its two successors
    // already in.
    readIndex_ = static_cast<std::int32_t>(-(radius + 1));

    // 3. Halftone engine.
    if (!stages.halftone) return kErrStageMissing;
    HalftoneConfig halftone;
    halftone.type = print.halftoneType;
    halftone.resolution = print.resolution;
    halftone.rawInput = print.rawInput;
    halftone.width = engineWidth_;
    halftone.planes = planes_;
    halftone.splitChannel = channels_;
    halftone.bh13TableFromFile = print.bh13TableFromFile;
    halftone.bh13TablePath = print.bh13TablePath;
    halftone.blocks = s.blocks;
    halftone_ = stages.halftone(halftone, error);
    if (!halftone_) return MadeNothing(error);

    // 4. The window and the output line.
    if (const std::int32_t code = MakeLineSets(); code < 0) return code;

    // 5. Lookup table.
    if (!stages.lookupTable) return kErrStageMissing;
    lookupTable_ = stages.lookupTable(LookupTableConfig{&print, job_, planes_}, error);
    if (!lookupTable_) return MadeNothing(error);

    // 6. The choke.
    return MakeChoke();
}

std::int32_t YMEngine::MakeLineSets() {
    const StageTable& stages = Stages();
    // The window holds 16-bit records at engine width; the output line is a single byte-width
    // record of planeLineBytes_.
    window_ = MakeSet(stages, {windowSize_, engineWidth_, planes_, channels_, true});
    if (!window_) return kErrWindowSet;
    outputLine_ = MakeSet(stages, {1, planeLineBytes_, planes_, channels_, false});
    if (!outputLine_) return kErrWindowSet;
    // The held fluid line exists only at y mode 4 with finishing fluid; elsewhere fluidHeld_ stays
    // empty.
    if (print_->resolution.yMode == 4 && HasFinishingFluid(job_->extraInk)) {
        fluidHeld_ = MakeSet(stages, {1, engineWidth_, planes_, channels_, true});
        if (!fluidHeld_) return kErrWindowSet;
    }
    if (whiteOnly_) {
        try {
            for (std::vector<std::uint8_t>& line : greyLines_) {
                // Three bytes per band pixel, one line per slice; a negative band width gives
                // empty lines, which SeparateBand refuses.
                line.assign(static_cast<std::size_t>(std::max(bandWidth_, 0)) * 3, 0);
            }
        } catch (const std::bad_alloc&) {
            return kErrWindowSet;
        }
    }
    return 0;
}

std::int32_t YMEngine::MakeChoke() {
    const YMWhiteParam& white = print_->white;
    // With white unused or no radius set the pass-through choke needs no factory, so a missing
    // choke factory is not an error here.
    if (!white_ || !ChokeRadiiSet(white)) {
        choke_ = std::make_unique<CutWhiteNull>();
        return 0;
    }
    const StageTable& stages = Stages();
    if (!stages.choke) return kErrStageMissing;
    std::int32_t error = 0;
    choke_ = stages.choke(ChokeConfig{white, engineWidth_, planes_, channels_}, error);
    return choke_ ? 0 : MadeNothing(error);
}

std::int32_t YMEngine::Release() {
    if (!Present()) return kErrEngineReleaseMissing;
    released_ = true;
    // The halftone engine's code wins over the converter's; the lookup table's release code is not
    // reported.
    const std::int32_t halftone = halftone_ ? halftone_->Release() : 0;
    halftone_.reset();
    const std::int32_t converter = converter_ ? converter_->Release() : 0;
    converter_.reset();
    if (lookupTable_) lookupTable_->Release();
    lookupTable_.reset();
    // A set that was never made has nothing to free.
    ReleaseLineSet(window_);
    ReleaseLineSet(outputLine_);
    // fluidHeld_ is made only for some pages, so it is released only when present.
    if (fluidHeld_) ReleaseLineSet(fluidHeld_);
    for (std::vector<std::uint8_t>& line : greyLines_) line = {};
    choke_.reset();
    if (halftone < 0) return halftone;
    return converter < 0 ? converter : 0;
}

LineRecord* YMEngine::WorkingLine() {
    // Slot 0 of the window doubles as the raw-input working line; before the window exists this is
    // null and RawLine fails.
    return window_ && window_->size() > 0 ? &(*window_)[0] : nullptr;
}

bool YMEngine::SetRunOptions(const EngineRunOptions& options) {
    runner_.SetPolicy(options.policy);
    runner_.SetObserver(options.observer);
    timersOn_ = options.stageTimers;
    // Every option is accepted, so the result is always true.
    return true;
}

}  // namespace rasterprep
