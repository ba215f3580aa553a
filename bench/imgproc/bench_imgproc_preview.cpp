// The page preview on a 14 x 16-inch platen (8400 x 9600 at 600 dpi):
// accumulation of full-width 64-line bands in input pixels per second (with
// the heap allocations per band), and the render and PNG encoding of a whole
// page's thumbnail, per page.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "imgproc/rasterprep.h"
#include "platform_testing/alloc_counter.h"
#include "preview/ym_preview.h"

namespace rasterprep {
namespace {

constexpr std::int32_t kWidth = 8400;
constexpr std::int32_t kHeight = 9600;
constexpr std::int32_t kBandLines = 64;

// Smooth colour gradients with a white (unprinted) margin, as a photo on a
// shirt would give.
std::vector<std::uint8_t> PhotoBand() {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kWidth) * kBandLines * 3);
    for (std::int32_t y = 0; y < kBandLines; ++y) {
        for (std::int32_t x = 0; x < kWidth; ++x) {
            std::uint8_t* px = rgb.data() + 3 * (static_cast<std::size_t>(y) * kWidth + x);
            const bool margin = x < 600 || x >= kWidth - 600;
            px[0] = margin ? 255 : static_cast<std::uint8_t>(x * 255 / kWidth);
            px[1] = margin ? 255 : static_cast<std::uint8_t>((x / 7 + y * 3) & 0xFF);
            px[2] = margin ? 255 : static_cast<std::uint8_t>(255 - x * 200 / kWidth);
        }
    }
    return rgb;
}

struct PreviewRecords {
    YMJobParam job{};
    YMPrintParam print{};
    PreviewRecords() {
        job.platen.width = kWidth;
        job.platen.height = kHeight;
        job.inkSelect = 2;  // colour and white: the checkerboard composite
        print.tolerance = 1;
    }
};

void BM_Accumulate(benchmark::State& state) {
    const PreviewRecords records;
    const std::vector<std::uint8_t> band = PhotoBand();
    YMPreview* preview = CreateYMPreview(&records.job, &records.print, kWidth);
    std::int32_t top = 0;
    const long before = qz::testing::AllocationCount();
    for (auto _ : state) {
        benchmark::DoNotOptimize(AccumulateYMPreview(preview, band.data(), nullptr, nullptr, top, kBandLines));
        top = top + kBandLines >= kHeight ? 0 : top + kBandLines;
    }
    const long allocations = qz::testing::AllocationCount() - before;
    FreeYMPreview(preview);
    const double pixels = static_cast<double>(state.iterations()) * kWidth * kBandLines;
    state.counters["Mpx/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsRate);
    state.counters["allocs_per_band"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Accumulate);

void BM_RenderAndEncodePage(benchmark::State& state) {
    const PreviewRecords records;
    const std::vector<std::uint8_t> band = PhotoBand();
    std::vector<std::uint8_t> png;
    for (auto _ : state) {
        state.PauseTiming();
        YMPreview* preview = CreateYMPreview(&records.job, &records.print, kWidth);
        for (std::int32_t top = 0; top < kHeight; top += kBandLines) {
            AccumulateYMPreview(preview, band.data(), nullptr, nullptr, top, kBandLines);
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(YMEncodePreviewPng(preview, png));
        state.PauseTiming();
        FreeYMPreview(preview);
        state.ResumeTiming();
    }
    state.counters["png_bytes"] = static_cast<double>(png.size());
}
BENCHMARK(BM_RenderAndEncodePage)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rasterprep
