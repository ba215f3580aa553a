// Colour separation of a band: 64 lines of 8400 pixels (14 inches at
// 600 dpi) of a photo-like design through the production lookup table and
// colour converter, on the reference data set. Colour only (4 planes) and
// colour with white (5 and 7 planes); for white, the first band of a job
// (the white table's colour cache empty) and later bands (cache filled);
// one slice on the calling thread and the engine's four slices. Reports
// input megapixels per second and heap allocations per band.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform_testing/alloc_counter.h"
#include "engine/ym_engine.h"
#include "reference_root.h"
#include "stages/stage_table.h"

namespace rasterprep {
namespace {

constexpr std::int32_t kWidth = 8400;
constexpr std::int32_t kLines = 64;

// Smooth colour gradients with fine detail: hardly two neighbours alike,
// and a few hundred thousand distinct colours per band.
std::vector<std::uint8_t> PhotoBand() {
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(kLines) * kWidth * 3);
    for (std::int32_t y = 0; y < kLines; ++y) {
        for (std::int32_t x = 0; x < kWidth; ++x) {
            const double u = x / 700.0, v = y / 9.0;
            const auto channel = [](double w) {
                return static_cast<std::uint8_t>(127.5 + 127.0 * std::sin(w));
            };
            std::uint8_t* p = &rows[(static_cast<std::size_t>(y) * kWidth + x) * 3];
            p[0] = channel(u + 0.3 * v);
            p[1] = static_cast<std::uint8_t>(channel(1.7 * u - v + 2.0) ^ (x & 3));
            p[2] = channel(0.6 * u * u + 0.1 * v + 4.0);
        }
    }
    return rows;
}

struct Job {
    YMJobParam job{};
    YMPrintParam print{};
    std::int32_t planes = 4;
    std::int32_t channels = 4;
};

// planes 4: colour; 5: colour and white; 7: two special inks and white.
Job MakeJob(std::int32_t planes) {
    Job j;
    j.planes = planes;
    j.channels = planes == 7 ? 6 : 4;
    const bool white = planes != 4;
    j.job.inkSelect = white ? 2 : 0;
    j.job.extraInk = planes == 7 ? 1 : 0;
    const char* lut = planes == 4   ? "QZK8nN_CO.ymr"
                      : planes == 5 ? "QZK8nN_WCMYK.ymr"
                                    : "QZK8nN_HR_WSPCMYK.ymr";
    const char* calibration = planes == 4   ? "QZK8nC_SP.ymc"
                              : planes == 5 ? "QZK8nN_WCMYK.ymc"
                                            : "QZK8nN_HR_WSPCMYK.ymc";
    const std::string dir = bench::ReferenceDriverDirectory();
    std::snprintf(j.print.lutPath, sizeof j.print.lutPath, "%s%s", dir.c_str(), lut);
    std::snprintf(j.print.calibrationPath, sizeof j.print.calibrationPath, "%s%s", dir.c_str(),
                  calibration);
    j.print.inkLimit = 180;
    j.print.inkLimitCurve = 1.0f;
    j.print.tolerance = 1;
    YMWhiteParam& w = j.print.white;
    if (white) {
        w.whiteUsed = 1;
        w.inkSetCode = 2;
        w.whiteLevels = 1;
        w.highlight = 7;
        w.maxWhite = 400;
        w.whiteCapacity = 400;
        w.whiteScale = 65280;
        w.minWhiteScale = 13056;
        w.whiteMargin = 1;
        w.maskLevel = 20;
    }
    return j;
}

std::unique_ptr<YMEngine> MakeEngine(Job& j, bool serial) {
    EngineSetUp setUp;
    setUp.print = &j.print;
    setUp.job = &j.job;
    setUp.planes = j.planes;
    setUp.channels = j.channels;
    setUp.bandWidth = kWidth;
    setUp.engineWidth = kWidth;
    setUp.planeLineBytes = (kWidth + 7) / 8;
    auto engine = std::make_unique<YMEngine>();
    engine->SetRunOptions(
        {serial ? ThreadPolicy::kSerial : ThreadPolicy::kParallel, false, nullptr});
    if (engine->SetUp(setUp) != 0) return nullptr;
    return engine;
}

// Arguments: planes (4, 5, 7), cold cache (a new job for every band),
// serial (one slice at a time on the calling thread).
void BM_SeparateBand(benchmark::State& state) {
    Job job = MakeJob(static_cast<std::int32_t>(state.range(0)));
    const bool cold = state.range(1) != 0;
    const bool serial = state.range(2) != 0;
    const std::vector<std::uint8_t> rows = PhotoBand();
    LineSet separated({kLines, kWidth, job.planes, job.channels, true});
    const BandInput band{rows.data(), nullptr, nullptr};

    std::unique_ptr<YMEngine> engine = MakeEngine(job, serial);
    if (!engine || engine->SeparateBand(band, 0, kLines, separated, 0) != 0) {
        state.SkipWithError("engine set-up or first band failed");
        return;
    }
    long allocations = 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            engine->Release();
            engine = MakeEngine(job, serial);
            state.ResumeTiming();
        }
        const long before = qz::testing::AllocationCount();
        const std::int32_t code = engine->SeparateBand(band, 0, kLines, separated, 0);
        allocations += qz::testing::AllocationCount() - before;
        if (code != 0) {
            state.SkipWithError("band failed");
            break;
        }
    }
    engine->Release();
    state.SetLabel(std::string(cold ? "cold" : "warm") + (serial ? ", 1 slice" : ", 4 slices"));
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(kLines) * kWidth / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
    state.counters["allocs/band"] = benchmark::Counter(static_cast<double>(allocations) /
                                                       static_cast<double>(state.iterations()));
}

BENCHMARK(BM_SeparateBand)
    ->ArgNames({"planes", "cold", "serial"})
    ->Args({4, 0, 1})
    ->Args({4, 0, 0})
    ->Args({5, 1, 1})
    ->Args({5, 1, 0})
    ->Args({5, 0, 1})
    ->Args({5, 0, 0})
    ->Args({7, 1, 0})
    ->Args({7, 0, 1})
    ->Args({7, 0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace rasterprep
