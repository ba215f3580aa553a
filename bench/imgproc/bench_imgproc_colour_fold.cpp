// The lookup table's open on the reference data set: reading the table, and
// reading it with contrast, saturation and brightness folded into the grid
// (each fold maps all 4913 grid points through the table once more). Tables
// of 5 channels (colour and white) and 7 (two special inks and white); with
// white in use and black off, saturation is the double pass. The open runs
// once per job: the figure to watch is the time per open, in milliseconds.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "lut/color_lut.h"
#include "reference_root.h"

namespace rasterprep {
namespace {

struct Job {
    YMJobParam job{};
    YMPrintParam print{};
};

// channels 5: "QZK8nN_WCMYK.ymr"; 7: "QZK8nN_HR_WSPCMYK.ymr" (extraInk 1).
// level 0 opens without folds; otherwise contrast, saturation and brightness
// are all at that level, and blackOff 1 makes the saturation a double pass.
Job MakeJob(int channels, int level, bool doublePass) {
    Job j;
    const std::string& dir = bench::ReferenceDriverDirectory();
    j.job.inkSelect = 2;
    j.job.extraInk = channels == 7 ? 1 : 0;
    const char* lut = channels == 5 ? "QZK8nN_WCMYK.ymr" : "QZK8nN_HR_WSPCMYK.ymr";
    std::snprintf(j.print.lutPath, sizeof j.print.lutPath, "%s%s", dir.c_str(), lut);
    std::snprintf(j.print.improvePath, sizeof j.print.improvePath, "%sQZK8nN.ymia", dir.c_str());
    j.print.white.whiteUsed = 1;
    j.print.blackOff = doublePass ? 1 : 0;
    j.print.contrast = level;
    j.print.saturation = level;
    j.print.brightness = level;
    return j;
}

// Arguments: channels (5, 7), level (0: no fold), double saturation pass.
void BM_OpenColorLut(benchmark::State& state) {
    const int channels = static_cast<int>(state.range(0));
    const Job j = MakeJob(channels, static_cast<int>(state.range(1)), state.range(2) != 0);
    for (auto _ : state) {
        int error = 0;
        YMColorLutHandle* handle = OpenYMColorLut(j.print, j.job, channels, &error);
        if (error != 0) {
            state.SkipWithError("the table did not open");
            return;
        }
        benchmark::DoNotOptimize(handle);
        CloseYMColorLut(handle);
    }
}
BENCHMARK(BM_OpenColorLut)
    ->ArgNames({"channels", "level", "double"})
    ->Args({5, 0, 0})
    ->Args({5, 30, 0})
    ->Args({5, 30, 1})
    ->Args({7, 0, 0})
    ->Args({7, 30, 0})
    ->Args({7, 30, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rasterprep
