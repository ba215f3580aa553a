// The halftone engine on 8400-pixel lines (14 inches at 600 dpi), one
// channel line per iteration, for the random threshold, the fixed and the
// level-dependent error diffusions, the pass-through and the BH13 error
// diffusions (1-bit, 2-bit, and 2-bit colour with 1-bit white); single and double
// width, a flat mid tone and a photo-like line. Rates are dots per second
// per channel; `allocs/line` counts heap allocations per line call and must
// stay 0. Last, the random threshold with the four channel ranges on four
// threads, and the seeding of the generator every channel line of it draws
// from, the part of a line's time that does not grow with its width.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "halftone/ym_halftone.h"
#include "lines/line_set.h"
#include "platform_testing/alloc_counter.h"
#include "reference_root.h"

namespace rasterprep {
namespace {

constexpr std::int32_t kWidth = 8400;
constexpr std::int32_t kPlanes = 7;

struct EngineClose {
    void operator()(YMHalftone* engine) const { CloseYMHalftone(engine); }
};
using EnginePtr = std::unique_ptr<YMHalftone, EngineClose>;

// The 2-bit BH13 engines read their tables from the driver directory of a
// root holding the reference data set.
EnginePtr OpenEngine(HalftoneType type, bool doubleWidth) {
    if (type == From_BH13v4 || type == BH13Switch) bench::ReferenceDriverDirectory();
    int error = 0;
    return EnginePtr(OpenYMHalftone(type, RESOLUTION{doubleWidth ? 3 : 0, 0}, 0, kWidth, kPlanes, 6,
                                    0, nullptr, 0, nullptr, &error));
}

// Flat: 40 % ink everywhere. Photo-like: smooth shading with edges, fine
// texture, white and full-ink areas, different on every channel.
void FillLevels(LineRecord& line, bool photo) {
    for (std::int32_t c = 0; c < line.planes; ++c) {
        for (std::int32_t x = 0; x < line.samples; ++x) {
            double v = 0.4;
            if (photo) {
                const double t = static_cast<double>(x) / line.samples;
                v = 0.5 + 0.35 * std::sin(6.0 * t + c) + 0.1 * std::sin(0.37 * x + 3.0 * c);
                if ((x / 700 + c) % 5 == 0) v = 0.0;
                if ((x / 900 + c) % 7 == 0) v = 1.0;
            }
            v = std::fmin(1.0, std::fmax(0.0, v));
            line.lines16[c][x] = static_cast<std::uint16_t>(std::lround(v * 0xFF00));
        }
    }
}

// Arguments: halftone type, double width, photo-like.
void BM_HalftoneLine(benchmark::State& state) {
    const auto type = static_cast<HalftoneType>(state.range(0));
    const bool doubleWidth = state.range(1) != 0;
    const bool photo = state.range(2) != 0;
    EnginePtr engine = OpenEngine(type, doubleWidth);
    if (!IsUsableHalftone(engine.get())) {
        state.SkipWithError("the engine could not be made");
        return;
    }
    LineSet in(LineSetShape{1, kWidth, kPlanes, 6, true});
    LineSet out(LineSetShape{1, 2 * ((kWidth + 7) / 8) * 2, kPlanes, 6, false});
    FillLevels(in[0], photo);

    const long before = qz::testing::AllocationCount();
    std::int64_t lines = 0;
    if (YMHalftoneLine(engine.get(), &in[0], &out[0], 0, 0) != 0) {
        state.SkipWithError("the line does not fit the engine");
        return;
    }
    for (auto _ : state) {
        YMHalftoneLine(engine.get(), &in[0], &out[0], 0, 0);
        benchmark::DoNotOptimize(out[0].lines8[0][0]);
        ++lines;
    }
    const long allocations = qz::testing::AllocationCount() - before;
    const double dots = static_cast<double>(kWidth) * (doubleWidth ? 2 : 1);
    state.counters["dots/s"] =
        benchmark::Counter(dots * static_cast<double>(lines), benchmark::Counter::kIsRate);
    state.counters["allocs/line"] =
        lines > 0 ? static_cast<double>(allocations) / static_cast<double>(lines) : 0;
}

void HalftoneCases(benchmark::internal::Benchmark* b) {
    b->ArgNames({"type", "double", "photo"});
    for (const int type : {RandomThreshold, From2_Mirelda, PassThrough4, From2_Variable,
                           From_BH13v2, From_BH13v4, BH13Switch}) {
        for (const int doubleWidth : {0, 1}) {
            for (const int photo : {0, 1}) b->Args({type, doubleWidth, photo});
        }
    }
}
BENCHMARK(BM_HalftoneLine)->Apply(HalftoneCases);

// The band pipeline's four ranges of one random-threshold engine on four
// threads; thread i takes range i. Rates are dots per second per channel.
void BM_RandomThresholdFourRanges(benchmark::State& state) {
    static const EnginePtr engine = OpenEngine(RandomThreshold, false);
    static const auto in = [] {
        auto set = std::make_unique<LineSet>(LineSetShape{1, kWidth, kPlanes, 6, true});
        FillLevels((*set)[0], true);
        return set;
    }();
    constexpr int kRanges[4][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 6}};
    const int* range = kRanges[state.thread_index()];
    LineSet out(LineSetShape{1, (kWidth + 7) / 8, kPlanes, 6, false});
    std::int64_t channelLines = 0;
    for (auto _ : state) {
        YMHalftoneLine(engine.get(), &(*in)[0], &out[0], range[0], range[1]);
        channelLines += range[1] - range[0] + 1;
    }
    state.counters["dots/s"] =
        benchmark::Counter(static_cast<double>(kWidth) * static_cast<double>(channelLines),
                           benchmark::Counter::kIsRate | benchmark::Counter::kAvgThreads);
}
BENCHMARK(BM_RandomThresholdFourRanges)->Threads(4)->UseRealTime();

void BM_RandomThresholdSeed(benchmark::State& state) {
    std::int64_t line = 0;
    for (auto _ : state) {
        XoshiroState words = RandomThresholdGenerator(3, line++);
        benchmark::DoNotOptimize(words);
    }
}
BENCHMARK(BM_RandomThresholdSeed);

}  // namespace
}  // namespace rasterprep
