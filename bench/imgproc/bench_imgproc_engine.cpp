// Band overhead of the processing engine: the four band stages on stages
// that do no work of their own, so that what is measured is the engine's
// share of a band (thread starts and joins, the choke window, the slot
// loop). A blank band and a 1-line band, in colour with white, under the
// pipeline's thread layout and serially. Time is per band; `allocs/band`
// counts heap allocations per band (one per worker thread at most).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform_testing/alloc_counter.h"
#include "engine/ym_engine.h"
#include "stages/stage_table.h"

namespace rasterprep {
namespace {

constexpr std::int32_t kWidth = 8400;
constexpr std::int32_t kPlanes = 5;
constexpr std::int32_t kChannels = 4;
constexpr std::int32_t kLineBytes = (kWidth + 7) / 8;

class IdleConverter final : public ColourConverter {
public:
    std::int32_t RegisterTransparentRow(std::int32_t, const std::uint8_t*) override { return 0; }
    std::int32_t ConvertLine(const LookupTable&, const ColourLine&, LineRecord&) override {
        return 0;
    }
    std::int32_t ApplyCalibration(LineRecord&, std::int32_t) override { return 0; }
    std::int32_t Release() override { return 0; }
};

class IdleLookup final : public LookupTable {
public:
    std::int32_t Release() override { return 0; }
};

// Passes the flags on, as every halftone engine does, and writes no dot.
class IdleHalftone final : public HalftoneEngine {
public:
    std::int32_t Line(const LineRecord& in, LineRecord& out, std::int32_t, std::int32_t) override {
        out.blank = in.blank;
        out.leadIn = in.leadIn;
        return 0;
    }
    std::int32_t LineSplit(const LineRecord& in, LineRecord& out, std::int32_t first,
                           std::int32_t last) override {
        return Line(in, out, first, last);
    }
    std::int32_t ConvertRawLine(ColourConverter&, const std::uint8_t*, std::uint16_t* const*,
                                std::int32_t, std::int32_t, std::int32_t) override {
        return 0;
    }
    std::int32_t Reset() override { return 0; }
    std::int32_t Release() override { return 0; }
};

class IdleEncoder final : public PlaneEncoder {
public:
    bool HasWrittenLine() const override { return false; }
    std::int32_t WriteZeroLine(std::int32_t) override { return 0; }
    std::int32_t EncodeLine(const LineRecord&, std::int32_t) override { return 0; }
    std::int32_t EncodeFluidLine(const LineRecord&, std::int32_t) override { return 0; }
    const DotCounters& DotCounts() const override { return counts_; }
    std::int32_t Release() override { return 0; }

private:
    DotCounters counts_{};
};

StageTable IdleStages() {
    StageTable t;
    t.colourConverter = [](const ColourConverterConfig&, std::int32_t&) {
        return std::unique_ptr<ColourConverter>(std::make_unique<IdleConverter>());
    };
    t.lookupTable = [](const LookupTableConfig&, std::int32_t&) {
        return std::unique_ptr<LookupTable>(std::make_unique<IdleLookup>());
    };
    t.halftone = [](const HalftoneConfig&, std::int32_t&) {
        return std::unique_ptr<HalftoneEngine>(std::make_unique<IdleHalftone>());
    };
    t.lineSet = [](const LineSetShape& shape) { return std::make_unique<LineSet>(shape); };
    return t;
}

// Arguments: lines of the band (0: a blank band of one line), serial.
void BM_BandOverhead(benchmark::State& state) {
    const bool blank = state.range(0) == 0;
    const std::int32_t lines = blank ? 1 : static_cast<std::int32_t>(state.range(0));
    ScopedStages stages(IdleStages());

    YMJobParam job{};
    job.inkSelect = 2;
    YMPrintParam print{};
    print.white.whiteUsed = 1;
    print.white.inkSetCode = 2;
    EngineSetUp setUp;
    setUp.print = &print;
    setUp.job = &job;
    setUp.planes = kPlanes;
    setUp.channels = kChannels;
    setUp.bandWidth = kWidth;
    setUp.engineWidth = kWidth;
    setUp.planeLineBytes = kLineBytes;
    YMEngine engine;
    engine.SetRunOptions(
        {state.range(1) != 0 ? ThreadPolicy::kSerial : ThreadPolicy::kParallel, false, nullptr});
    if (engine.SetUp(setUp) != 0) {
        state.SkipWithError("engine set-up failed");
        return;
    }

    LineSet separated({lines, kWidth, kPlanes, kChannels, true});
    LineSet choked({lines, kWidth, kPlanes, kChannels, true});
    LineSet halftoned({2 * lines, kLineBytes, kPlanes, kChannels, false});
    const std::vector<std::uint8_t> rows(static_cast<std::size_t>(lines) * kWidth * 3, 128);
    IdleEncoder encoder;
    PlaneEncoder* const encoders[] = {&encoder};
    const PageOutput output{encoders, &halftoned};
    const BandInput band{blank ? nullptr : rows.data(), nullptr, nullptr};

    const long before = qz::testing::AllocationCount();
    for (auto _ : state) {
        std::int32_t code = engine.SeparateBand(band, 0, lines, separated, 0);
        code |= engine.CutWhiteBand(separated, choked, lines);
        code |= engine.MakeBlockData(choked, halftoned, lines, print.resolution);
        code |= engine.OutputBand(output, halftoned, choked, lines, 2, 0);
        if (code != 0) {
            state.SkipWithError("band failed");
            break;
        }
    }
    state.counters["allocs/band"] =
        benchmark::Counter(static_cast<double>(qz::testing::AllocationCount() - before) /
                           static_cast<double>(state.iterations()));
    engine.Release();
}

BENCHMARK(BM_BandOverhead)
    ->ArgNames({"lines", "serial"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
}  // namespace rasterprep
