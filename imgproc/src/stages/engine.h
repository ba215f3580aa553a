// Seam: the processing engine. It owns the colour converter, the halftone
// engine, the lookup table, the white choke and its window of lines, and
// runs the four stages of every band: colour separation, white choke,
// halftoning with line ordering, and output to the plane encoders. The page
// end drains the lines the choke window still holds; a raw-input page runs
// its lines through the engine one at a time.
#pragma once

#include <cstdint>
#include <span>

#include "imgproc/rasterprep.h"
#include "lines/line_set.h"
#include "printmode/block_desc.h"
#include "stages/colour_converter.h"
#include "stages/halftone.h"
#include "stages/plane_encoder.h"

namespace rasterprep {

// How the production engine runs its bands (engine/ym_engine.h), and the
// times of a page's stages (engine/stage_timers.h).
struct EngineRunOptions;
struct StageTimes;

// What the engine is set up with. The records are the page's copies (the
// print record with ink-set code 1 when the engine is white only); they
// outlive the engine, so it may keep pointers to them.
struct EngineSetUp {
    const YMPrintParam* print = nullptr;
    const YMJobParam* job = nullptr;
    std::int32_t planes = 0;           // plane count of the page
    std::int32_t channels = 0;         // colour channel count, 4 or 6
    std::int32_t bandWidth = 0;        // pixels per band line
    std::int32_t engineWidth = 0;      // samples of the window lines
    std::int32_t planeLineBytes = 0;   // bytes of one halftoned plane line
    bool whiteOnly = false;
    std::span<const YMBlockDesc> blocks;   // the page's graphics blocks
};

// The band's input: RGB rows (3 bytes per pixel, null for a blank band), the
// mask (1 byte per pixel, or null) and the special-ink plane (2 bytes per
// pixel, or null).
struct BandInput {
    const std::uint8_t* rgb = nullptr;
    const std::uint8_t* mask = nullptr;
    const std::uint8_t* special = nullptr;
};

// Where lines are written: the page's plane encoders, one per graphics block
// (block order; an entry may be null when the encoder is missing).
struct PageOutput {
    std::span<PlaneEncoder* const> encoders;
    const LineSet* bandHalftoned = nullptr;   // the bands' halftoned set, when one was made
};

class Engine {
public:
    virtual ~Engine() = default;

    // Builds the converter, the halftone engine, the window and output line
    // sets, the lookup table and the choke, in that order. Returns 0 or the
    // first failure; the production engine answers a missing stage with -49.
    virtual std::int32_t SetUp(const EngineSetUp& setUp) = 0;

    // Frees everything the engine holds; the halftone engine's or the
    // converter's failure code, else 0.
    virtual std::int32_t Release() = 0;

    // Colour separation of `lineCount` lines into `separated` (16-bit).
    virtual std::int32_t SeparateBand(const BandInput& band, std::int32_t bandTop,
                                      std::int32_t lineCount, LineSet& separated,
                                      std::int32_t whiteCurve) = 0;

    // The white choke from `separated` into `choked`, through the window.
    virtual std::int32_t CutWhiteBand(const LineSet& separated, LineSet& choked,
                                      std::int32_t lineCount) = 0;

    // Halftoning and line ordering from `choked` into `halftoned` (8-bit).
    virtual std::int32_t MakeBlockData(const LineSet& choked, LineSet& halftoned,
                                       std::int32_t lineCount, const RESOLUTION& resolution) = 0;

    // Output of the band's halftoned lines; `slotFactor` is the number of
    // raster lines per two band lines (2, 3 or 4).
    virtual std::int32_t OutputBand(const PageOutput& output, const LineSet& halftoned,
                                    const LineSet& choked, std::int32_t lineCount,
                                    std::int32_t slotFactor, std::int32_t altFlag) = 0;

    // Page end: chokes, halftones and writes the lines still in the window.
    virtual std::int32_t DrainChoke(const PageOutput& output, std::int32_t altFlag) = 0;

    // Raw input: one line of `width` four-byte pixels (null for a blank
    // line), centred on the engine line (cropped about its centre when
    // wider), converted by the halftone engine's raw conversion, halftoned
    // over every plane and written through `encoder`. kErrRawNoEngine
    // without the halftone engine or the engine's lines, kErrRawNoConverter
    // without the converter, else 0 or the first failure.
    virtual std::int32_t RawLine(const std::uint8_t* pixels, std::int32_t width,
                                 PlaneEncoder& encoder, std::int32_t altFlag) = 0;

    // Controls for tools and benchmarks, never reached through the exports:
    // how the bands run, the stage timers, and the times of the band stages
    // and the drain so far. An engine without them (a stand-in) takes none
    // and answers false.
    virtual bool SetRunOptions(const EngineRunOptions&) { return false; }
    virtual bool SetStageTimers(bool) { return false; }
    virtual bool ReadStageTimes(StageTimes&) const { return false; }
};

}  // namespace rasterprep
