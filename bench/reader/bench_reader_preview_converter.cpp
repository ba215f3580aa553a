// The reader's preview: MakePreview of the Total of a generated 16 x 21-inch,
// 8-channel, colour-and-white job (3150 x 4800 preview pixels) through each
// of the four converters of each class, in preview megapixels per second.
// Each run puts the one converter in every slot of both sets, so MakePreview
// reaches it whatever the job's settings pick.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "generated_jobs.h"
#include "preview_convert.h"
#include "preview_converters.h"
#include "reader/ympfile.h"

namespace ympreader::bench {
namespace {

// Names the four converter slots of a PreviewConverterSet so each benchmark can take one.
enum class Which { kNoWhite, kOverlay, kUnder, kUnderAlt };

const PreviewConverter& Pick(const PreviewConverterSet& set, Which which) {
    switch (which) {
    case Which::kNoWhite: return set.noWhite;
    case Which::kOverlay: return set.overlay;
    case Which::kUnder: return set.under;
    case Which::kUnderAlt: return set.underAlt;
    }
    // Reached only for a value outside the four enumerators; it keeps a return on every path.
    return set.overlay;
}

// The job is parsed once, outside the loop: ink 0x34 has bit 0x20 set, so it has 8 channels, and
// without full coverage only every eighth line carries data.
void BM_MakePreview(benchmark::State& state, Which which, PreviewClass cls) {
    const std::vector<std::uint8_t> job =
        MakeJob({.widthUnits = 9600, .heightUnits = 12600, .ink = 0x34, .blocks = 1, .fullCoverage = false});
    CYmpFile file{std::span<const std::uint8_t>(job)};
    std::string detail;
    std::uint32_t background = 0x336699;
    if (file.Parse(detail, 0, background, false) != 0) {
        state.SkipWithError(("parse failed: " + detail).c_str());
        return;
    }
    const PreviewConverters production = ProductionPreviewConverters();
    const PreviewConverter& chosen =
        Pick(cls == PreviewClass::kZero ? production.classZero : production.classOther, which);
    // The chosen converter fills all four slots of both class sets, so whichever slot MakePreview
    // selects runs the one being measured.
    const PreviewConverterSet one{chosen, chosen, chosen, chosen};
    file.SetPreviewConverters({one, one});

    // The last layer's index is what this benchmark passes as the Total.
    const int total = static_cast<int>(file.Layers().size()) - 1;
    // Preview pixels are the plane rows times the width of the last plane set, the figure both
    // counters use.
    const double pixels = static_cast<double>(file.PlaneRows()) * file.PlaneSets().back().width;
    for (auto _ : state) {
        // Any result other than 1 counts as nothing rendered and ends the benchmark with an error.
        if (file.MakePreview(total, 0, true, true, background) != 1) {
            state.SkipWithError("nothing rendered");
            return;
        }
        benchmark::DoNotOptimize(file.PreviewImage().data());
    }
    // kIsRate divides the pixels over all iterations by the elapsed time, giving megapixels per
    // second.
    state.counters["Mpx/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * pixels / 1e6, benchmark::Counter::kIsRate);
    state.counters["Mpx"] = pixels / 1e6;
}

BENCHMARK_CAPTURE(BM_MakePreview, class0_NoWhite, Which::kNoWhite, PreviewClass::kZero)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MakePreview, class0_Overlay, Which::kOverlay, PreviewClass::kZero)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MakePreview, class0_Under, Which::kUnder, PreviewClass::kZero)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MakePreview, class0_UnderAlt, Which::kUnderAlt, PreviewClass::kZero)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MakePreview, class1_NoWhite, Which::kNoWhite, PreviewClass::kOther)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MakePreview, class1_Overlay, Which::kOverlay, PreviewClass::kOther)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MakePreview, class1_Under, Which::kUnder, PreviewClass::kOther)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MakePreview, class1_UnderAlt, Which::kUnderAlt, PreviewClass::kOther)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ympreader::bench
