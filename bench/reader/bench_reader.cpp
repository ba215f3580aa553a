// The print-file reader: parsing a generated job from memory, Total
// included, in file bytes per second, with the most bytes the parse charged
// to its memory budget.
//  - 16 x 21 inches, three colour-and-white blocks of 4 channels, PackBits,
//    full coverage on every line;
//  - 24 x 24 inches, four blocks of 8 channels (for the memory figure; one
//    line in eight carries data).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "generated_jobs.h"
#include "reader/ympfile.h"

namespace ympreader::bench {
namespace {

void BM_Parse(benchmark::State& state, const GeneratedJob& shape) {
    const std::vector<std::uint8_t> job = MakeJob(shape);
    std::uint64_t peak = 0;
    for (auto _ : state) {
        CYmpFile file{std::span<const std::uint8_t>(job)};
        std::string detail;
        std::uint32_t background = 0xFFFFFF;
        if (file.Parse(detail, 0, background, false) != 0) {
            state.SkipWithError(("parse failed: " + detail).c_str());
            return;
        }
        benchmark::DoNotOptimize(file.PlaneSets().data());
        peak = file.PeakMemoryCharged();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(job.size()));
    state.counters["file_MB"] = static_cast<double>(job.size()) / 1e6;
    state.counters["peak_budget_MB"] = static_cast<double>(peak) / 1e6;
}

BENCHMARK_CAPTURE(BM_Parse, w16x21_3blocks_full,
                  GeneratedJob{.widthUnits = 9600, .heightUnits = 12600, .ink = 0x14, .blocks = 3})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Parse, w24x24_8ch_4blocks,
                  GeneratedJob{.widthUnits = 14400, .heightUnits = 14400, .ink = 0x34, .blocks = 4,
                               .fullCoverage = false})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ympreader::bench
