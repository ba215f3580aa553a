// One paint of the viewer's preview: a 4800 x 3150 preview image stretched
// into a 409 x 535 rectangle at zoom 100 (shrinking, smooth) and zoom 600
// (enlarging, nearest pixel), drawn offscreen. Time per paint in ms.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "preview_paint.h"
#include "ui/app.h"
#include "ui/dc.h"

namespace {

constexpr int kWidth = 4800;
constexpr int kHeight = 3150;
const jobview::geom::Rect kPreview{451, 20, 860, 555};

std::vector<std::uint8_t> MakePicture() {
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(kWidth) * kHeight * 3);
    for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 24);
    return bits;
}

void BM_DrawPreview(benchmark::State& state) {
    static const std::vector<std::uint8_t> bits = MakePicture();
    const jobview::PreviewPicture picture{bits.data(), kWidth, kHeight};
    jobview::geom::View view{kWidth, kHeight, 100, 0, 0};
    view = jobview::geom::Zoomed(view, static_cast<int>(state.range(0)) / 50 - 2);
    ui::ImageDC dc(1000, 700);
    for (auto _ : state) {
        // The rulers and centre lines come with every paint.
        const auto centre = jobview::geom::PlatenCentre(kPreview, view);
        jobview::DrawRulers(dc, kPreview, centre, view, 16, 21, 1.0f);
        jobview::DrawPreviewImage(dc, picture, kPreview, view);
        jobview::DrawCentreLines(dc, kPreview, centre);
        benchmark::ClobberMemory();
    }
    // The painter draws when its commands run; GetPixel ends painting.
    benchmark::DoNotOptimize(dc.GetPixel(kPreview.left, kPreview.top));
}
// Qt may spread a smooth scale over worker threads: wall time is what the user sees.
BENCHMARK(BM_DrawPreview)->Arg(100)->Arg(600)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (ui::InitGui() != ui::kGuiOk) return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
