// The processing engine of a page: the colour converter, the halftone
// engine, the lookup table, the white choke with its window of lines, and
// the one-line output set of the drain and the raw input. Every band runs
// through colour separation on four line slices, the choke, halftoning on one
// thread per plane pair, and output to the plane encoders; the page end
// drains the lines the window still holds.
//
// The window delays the page by r lines, r being the larger vertical choke
// radius: a line is cut once the r lines after it have been pushed, so the
// first r output records of a page are lead-in and the last r lines come out
// in the drain.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/plane_ranges.h"
#include "engine/stage_timers.h"
#include "engine/thread_runner.h"
#include "stages/choke.h"
#include "stages/engine.h"
#include "stages/lookup_table.h"

namespace rasterprep {

// How the engine runs its bands; set through the internal API only.
struct EngineRunOptions {
    ThreadPolicy policy = ThreadPolicy::kParallel;
    bool stageTimers = false;
    ThreadObserver* observer = nullptr;  // sees the threads of every band stage
};

class YMEngine final : public Engine {
public:
    static constexpr std::int32_t kSlices = 4;

    std::int32_t SetUp(const EngineSetUp& setUp) override;
    std::int32_t Release() override;

    std::int32_t SeparateBand(const BandInput& band, std::int32_t bandTop, std::int32_t lineCount,
                              LineSet& separated, std::int32_t whiteCurve) override;
    std::int32_t CutWhiteBand(const LineSet& separated, LineSet& choked,
                              std::int32_t lineCount) override;
    std::int32_t MakeBlockData(const LineSet& choked, LineSet& halftoned, std::int32_t lineCount,
                               const RESOLUTION& resolution) override;
    std::int32_t OutputBand(const PageOutput& output, const LineSet& halftoned,
                            const LineSet& choked, std::int32_t lineCount, std::int32_t slotFactor,
                            std::int32_t altFlag) override;
    std::int32_t DrainChoke(const PageOutput& output, std::int32_t altFlag) override;

    std::int32_t RawLine(const std::uint8_t* pixels, std::int32_t width, PlaneEncoder& encoder,
                         std::int32_t altFlag) override;

    // Internal controls, never reached through the exports.
    bool SetRunOptions(const EngineRunOptions& options) override;
    bool SetStageTimers(bool on) override {
        timersOn_ = on;
        return true;
    }
    bool ReadStageTimes(StageTimes& times) const override {
        times = times_;
        return true;
    }
    const StageTimes& stageTimes() const { return times_; }

    // The working line (the first record of the window, 16-bit), the
    // one-line output set (8-bit), the samples of the window lines and the
    // engine's converter and halftone engine; null where missing.
    LineRecord* WorkingLine();
    LineSet* OutputLine() { return outputLine_.get(); }
    std::int32_t EngineWidth() const { return engineWidth_; }
    ColourConverter* Converter() { return converter_.get(); }
    HalftoneEngine* Halftone() { return halftone_.get(); }

    std::int32_t windowSize() const { return windowSize_; }
    std::int32_t writeIndex() const { return writeIndex_; }
    std::int32_t readIndex() const { return readIndex_; }
    std::int32_t drainCount() const { return drainCount_; }

private:
    std::int32_t MakeStages(const EngineSetUp& setUp);
    std::int32_t MakeLineSets();
    std::int32_t MakeChoke();
    std::int32_t SeparateSlice(const BandInput& band, std::int32_t lineCount, LineSet& separated,
                               std::int32_t whiteCurve, std::int32_t slice);
    std::int32_t HalftoneRange(const LineSet& choked, LineSet& halftoned, std::int32_t lineCount,
                               std::int32_t yMode, PlaneRange range);
    // Moves the read index on by one slot, around the window.
    void AdvanceRead();
    // Whether window slot `slot` holds a line of this page.
    bool SlotReceived(std::int32_t slot) const { return slot < linesPushed_; }
    std::int32_t DrainHeldLine(const PageOutput& output, LineRecord& held, std::int32_t altFlag,
                               bool fluidApart, std::int64_t& rasterLine);
    bool Present() const { return !released_; }

    // The engine's fields.
    std::unique_ptr<ColourConverter> converter_;
    std::unique_ptr<HalftoneEngine> halftone_;
    std::unique_ptr<LookupTable> lookupTable_;
    std::unique_ptr<CutWhite> choke_;
    std::int32_t windowSize_ = 1;
    std::int32_t writeIndex_ = 0;
    std::int32_t readIndex_ = -1;
    std::unique_ptr<LineSet> window_;
    std::unique_ptr<LineSet> outputLine_;
    std::int32_t bandWidth_ = 0;
    std::int32_t engineWidth_ = 0;
    std::int32_t startOffset_ = 0;
    std::int32_t planeLineBytes_ = 0;
    std::int32_t drainCount_ = -1;
    bool whiteOnly_ = false;
    bool colour_ = false;
    bool white_ = false;
    bool special_ = false;

    // What the set-up was given: the page's copies outlive the engine.
    const YMPrintParam* print_ = nullptr;
    const YMJobParam* job_ = nullptr;
    std::int32_t planes_ = 0;
    std::int32_t channels_ = 0;
    HalftoneRanges ranges_{};

    // Window slots 0 .. linesPushed_ - 1 hold lines of this page; once the
    // window has gone round, all do. The drain empties it again.
    std::int32_t linesPushed_ = 0;
    // Lines the page's bands have handed on so far, lead-in included: the
    // page line of a band's first line, which places its raster lines and
    // the fluid rhythm's slots.
    std::int64_t pageLines_ = 0;
    // 900 dpi with finishing fluid: the last choked line of a band whose
    // next fluid slot falls on it, for the next band's first slot.
    std::unique_ptr<LineSet> fluidHeld_;
    // White only: the grey copy of the line each slice separates, so that
    // the caller's rows stay as they were.
    std::array<std::vector<std::uint8_t>, kSlices> greyLines_;

    bool released_ = false;
    ThreadRunner runner_;
    bool timersOn_ = false;
    StageTimes times_;
};

}  // namespace rasterprep
