// A production engine on recording stand-ins, with band line sets and
// encoders as the page lifecycle makes them, fed with traceable page lines.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/recording_stages.h"
#include "engine/ym_engine.h"
#include "kit/record_presets.h"
#include "lifecycle/plane_layout.h"

namespace rasterprep::testing {

class EngineTest : public ::testing::Test {
protected:
    static constexpr std::int32_t kWidth = 8;      // pixels per band line
    static constexpr std::int32_t kLineBytes = 6;  // bytes per halftoned plane line

    // Sets the engine up for the records as they stand, with band sets for
    // bands of up to `maxBand` lines and `blocks` encoders.
    std::int32_t Build(std::int32_t maxBand = 8, std::int32_t blocks = 1) {
        const YMJobParam& job = records.job;
        const YMPrintParam& print = records.print;
        const std::int32_t planes = PlaneCount(job.extraInk, print.white.whiteUsed);
        const std::int32_t channels = ChannelCount(job.extraInk);
        enginePrint = print;
        const bool whiteOnly = print.white.whiteUsed != 0 && print.white.inkSetCode == 3;
        if (whiteOnly) enginePrint.white.inkSetCode = 1;

        EngineSetUp setUp;
        setUp.print = &enginePrint;
        setUp.job = &records.job;
        setUp.planes = planes;
        setUp.channels = channels;
        setUp.bandWidth = kWidth;
        setUp.engineWidth = kWidth;
        setUp.planeLineBytes = kLineBytes;
        setUp.whiteOnly = whiteOnly;
        engine = std::make_unique<YMEngine>();
        engine->SetRunOptions(options);
        const std::int32_t code = engine->SetUp(setUp);

        separated =
            std::make_unique<LineSet>(LineSetShape{maxBand, kWidth, planes, channels, true});
        choked = std::make_unique<LineSet>(LineSetShape{maxBand, kWidth, planes, channels, true});
        halftoned = std::make_unique<LineSet>(LineSetShape{
            2 * SlotFactor(print.resolution.yMode) * maxBand, kLineBytes, planes, channels, false});
        encoders.clear();
        encoderList.clear();
        for (std::int32_t b = 0; b < blocks; ++b) {
            encoders.push_back(std::make_unique<RecordingEncoder>(trace, b));
            encoderList.push_back(encoders.back().get());
        }
        return code;
    }

    PageOutput Output() const { return PageOutput{encoderList, halftoned.get()}; }

    // The page lines top .. top + h - 1 (a blank band when `blank`) through
    // the four band stages; the first failure.
    std::int32_t Band(std::int32_t top, std::int32_t h, bool blank = false) {
        rows = BandRows(top, h, kWidth);
        return RunBand(top, h, blank);
    }

    // As Band, with the band's pixels as `rows` holds them.
    std::int32_t RunBand(std::int32_t top, std::int32_t h, bool blank) {
        BandInput input;
        input.rgb = blank ? nullptr : rows.data();
        std::int32_t code = engine->SeparateBand(input, top, h, *separated, 0);
        if (code < 0) return code;
        code = engine->CutWhiteBand(*separated, *choked, h);
        if (code < 0) return code;
        code = engine->MakeBlockData(*choked, *halftoned, h, records.print.resolution);
        if (code < 0) return code;
        return engine->OutputBand(Output(), *halftoned, *choked, h,
                                  SlotFactor(records.print.resolution.yMode), 0);
    }

    std::int32_t Drain() { return engine->DrainChoke(Output(), 0); }

    void SetRadius(std::int32_t chokeY, std::int32_t antiblurY = 0) {
        records.print.white.chokeX = chokeY;
        records.print.white.chokeY = chokeY;
        records.print.white.antiblurX = antiblurY;
        records.print.white.antiblurY = antiblurY;
    }

    RecordingStages stages;
    kit::Records records = kit::HostPreset();
    YMPrintParam enginePrint{};
    EngineRunOptions options;
    std::unique_ptr<YMEngine> engine;
    std::unique_ptr<LineSet> separated, choked, halftoned;
    EncoderTrace trace;
    std::vector<std::unique_ptr<RecordingEncoder>> encoders;
    std::vector<PlaneEncoder*> encoderList;
    std::vector<std::uint8_t> rows;
};

}  // namespace rasterprep::testing
