// The lookup table's line lookups and the calibration over one 8400-pixel
// line (14 inches at 600 dpi): a photo-like line whose pixels all differ, and
// a flat one of a single colour, for 4, 5 and 7 channels.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "colourfiles/calibration.h"
#include "lut/lut_lookup.h"

namespace rasterprep {
namespace {

constexpr int kWidth = 8400;

std::unique_ptr<YMColorLut> MakeTable(int n) {
    auto table = std::make_unique<YMColorLut>();
    table->channels = n;
    table->grid = std::make_unique<std::uint16_t[]>(static_cast<std::size_t>(n) * 4913);
    std::mt19937 random(1);
    for (int i = 0; i < n * 4913; ++i) table->grid[i] = static_cast<std::uint16_t>(random() % 4081);
    return table;
}

// Photo-like: every pixel differs from every other (red runs through each
// value, green steps with each run), changing smoothly. Flat: one colour.
std::vector<std::uint8_t> MakeLine(bool photo) {
    std::vector<std::uint8_t> pixels(3 * kWidth);
    for (int i = 0; i < kWidth; ++i) {
        pixels[3 * i + 0] = static_cast<std::uint8_t>(photo ? i & 255 : 180);
        pixels[3 * i + 1] = static_cast<std::uint8_t>(photo ? 7 * (i >> 8) + 10 : 90);
        pixels[3 * i + 2] = static_cast<std::uint8_t>(photo ? (3 * i / 5) & 255 : 40);
    }
    return pixels;
}

struct Lines {
    explicit Lines(int n) : data(static_cast<std::size_t>(n), std::vector<std::uint16_t>(kWidth)) {
        for (auto& line : data) ptrs.push_back(line.data());
    }
    std::vector<std::vector<std::uint16_t>> data;
    std::vector<std::uint16_t*> ptrs;
};

template <auto Lookup>
void BM_Lookup(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool photo = state.range(1) != 0;
    const auto table = MakeTable(n);
    const std::vector<std::uint8_t> pixels = MakeLine(photo);
    Lines lines(n);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Lookup(table.get(), pixels.data(), lines.ptrs.data(), kWidth, 0));
        benchmark::ClobberMemory();
    }
    state.SetLabel(photo ? "photo" : "flat");
    state.counters["pixels/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kWidth,
                                                    benchmark::Counter::kIsRate);
}

BENCHMARK_TEMPLATE(BM_Lookup, &YMLutLookupLine)
    ->Name("YMLutLookupLine")
    ->ArgNames({"n", "photo"})
    ->ArgsProduct({{4, 5, 7}, {1, 0}});
BENCHMARK_TEMPLATE(BM_Lookup, &YMLutLookupLineWhite)
    ->Name("YMLutLookupLineWhite")
    ->ArgNames({"n", "photo"})
    ->ArgsProduct({{4, 5, 7}, {1, 0}});

void BM_ApplyCalibration(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto set = std::make_unique<YMCalibration>();
    set->channels = n;
    // Curves that map 0..4080 onto itself, reversed, so the line stays a
    // random mix of valid inputs from one round to the next.
    for (auto& slot : set->slots) {
        for (int e = 0; e < kCalibrationEntries; ++e) slot[e] = static_cast<std::uint16_t>(4080 - e);
    }
    Lines lines(n);
    std::mt19937 random(2);
    for (auto& line : lines.data) {
        for (auto& v : line) v = static_cast<std::uint16_t>(random() % 4081);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(YMApplyCalibration(set.get(), lines.ptrs.data(), kWidth, 0));
        benchmark::ClobberMemory();
    }
    state.counters["samples/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kWidth * n, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ApplyCalibration)->Name("YMApplyCalibration")->ArgName("n")->Arg(4)->Arg(6);

}  // namespace
}  // namespace rasterprep
