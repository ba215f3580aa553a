// The plane encoder on dithered lines of 14 inches at 1200 dpi (16800 dots),
// 1-bit and 2-bit, at 5 % and 50 % coverage: the whole line output (trim,
// compression, raster commands to a host that keeps nothing, dot counting)
// by compression mode (with the heap allocations per line, which should be
// none), then each kernel alone. Rates are plane bytes per second. Last, the fluid plane's amounts and screening in pixels per second.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

#include "platform_testing/alloc_counter.h"
#include "encoder/blank_trim.h"
#include "encoder/dot_count.h"
#include "encoder/fluid_amount.h"
#include "encoder/fluid_screen.h"
#include "encoder/line_deflate.h"
#include "encoder/packbits.h"
#include "encoder/ym_plane_encoder.h"
#include "envhelpers/envhelpers.h"
#include "lines/line_set.h"
#include "platform/root.h"
#include "writer/job_stream.h"

namespace rasterprep {
namespace {

// At 1 bit a plane line is 16800 / 8 = 2100 bytes, at 2 bits 4200; these sizes set every byte rate
// below.
constexpr int kDots = 16800;
constexpr int kPlanes = 4;

// The stream's write callback: it returns 0 for every record without reading the data, so the
// timed output cost is the encoder's work and not any file I/O.
std::int32_t DiscardWrite(const void*, std::uint32_t, void*, std::int32_t, std::int32_t, std::int32_t) {
    return 0;
}

// Dots set at random with probability `coverage` percent; 2-bit dots take a
// random size.
std::vector<std::uint8_t> Dithered(int bitsPerDot, int coverage, std::uint32_t seed) {
    // Dots are packed from the most significant bits down: for 2 bits, dot 5 goes to byte 1 at
    // shift 8 - 2 * (1 + 1) = 4, in bits 5 and 4.
    const int dotsPerByte = 8 / bitsPerDot;
    std::vector<std::uint8_t> line(kDots / dotsPerByte, 0);
    std::mt19937 rng(seed);
    for (int d = 0; d < kDots; ++d) {
        // Each dot is skipped unless a draw from 0 to 99 falls below coverage, so coverage 50 sets
        // about half the dots.
        if (static_cast<int>(rng() % 100) >= coverage) continue;
        // A set 2-bit dot takes a size from 1 to 3, so it is never written as zero.
        const unsigned value = bitsPerDot == 1 ? 1u : 1u + rng() % 3;
        const int shift = 8 - bitsPerDot * (d % dotsPerByte + 1);
        line[static_cast<std::size_t>(d / dotsPerByte)] |= static_cast<std::uint8_t>(value << shift);
    }
    return line;
}

// A throw-away machine root whose driver directory holds an ink-curve file
// (every encoder reads one when it is made).
class BenchMachine {
public:
    BenchMachine() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qz_bench_imgproc_encoder_XXXXXX").string();
        // If the directory cannot be made, root_ stays empty, QZ_ROOT is left alone and the
        // destructor does nothing.
        if (mkdtemp(pattern.data()) == nullptr) return;
        root_ = pattern;
        setenv("QZ_ROOT", root_.c_str(), 1);
        const std::filesystem::path dir = qz::OsPathA(envhelpers::GetDriverDirA());
        std::filesystem::create_directories(dir);
        // One line of eighteen zeros.
        std::ofstream(dir / "QZK8n.ymf") << "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n";
    }
    ~BenchMachine() {
        if (root_.empty()) return;
        unsetenv("QZ_ROOT");
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(root_, ignored);
    }
    // A copy would remove the same directory and unset QZ_ROOT a second time.
    BenchMachine(const BenchMachine&) = delete;
    BenchMachine& operator=(const BenchMachine&) = delete;

private:
    std::filesystem::path root_;
};

void BM_EncodeLine(benchmark::State& state) {
    const int bits = static_cast<int>(state.range(0));
    const int coverage = static_cast<int>(state.range(1));
    const int compression = static_cast<int>(state.range(2));
    // Declared before the encoder, so the root and its files outlive it (locals are destroyed in
    // reverse order).
    BenchMachine machine;
    YMJobStream stream;
    stream.callback = &DiscardWrite;

    PlaneEncoderConfig config;
    config.stream = &stream;
    config.block = YMBlockDesc{1, -1, -1, 0, 1, 0};
    config.compression = compression;
    config.compressionLimit = 99;
    config.halftoneType = bits == 2 ? 4 : 6;
    // 16800 * 1 / 8 = 2100 or 16800 * 2 / 8 = 4200 bytes per plane.
    config.lineBytes = kDots * bits / 8;
    std::int32_t error = 0;
    auto encoder = YMPlaneEncoder::Create(config, error);
    if (!encoder) {
        state.SkipWithError("no encoder");
        return;
    }
    LineSet set(LineSetShape{1, config.lineBytes, kPlanes, kPlanes, false});
    for (int p = 0; p < kPlanes; ++p) {
        // Seeds 1 to 4 give each plane a different dot pattern.
        const auto line = Dithered(bits, coverage, static_cast<std::uint32_t>(p + 1));
        std::copy(line.begin(), line.end(), set[0].lines8[p]);
    }
    const long before = qz::testing::AllocationCount();
    for (auto _ : state) {
        benchmark::DoNotOptimize(encoder->EncodeLine(set[0], 0));
    }
    // Four planes of lineBytes each: 4 * 4200 = 16800 bytes per iteration at 2 bits.
    state.SetBytesProcessed(state.iterations() * kPlanes * config.lineBytes);
    state.counters["allocs_per_line"] = benchmark::Counter(
        static_cast<double>(qz::testing::AllocationCount() - before) / static_cast<double>(state.iterations()));
}
// 2 bit depths by 2 coverages by 3 compression modes make 12 cases.
BENCHMARK(BM_EncodeLine)
    ->ArgNames({"bits", "coverage", "compression"})
    ->ArgsProduct({{1, 2}, {5, 50}, {0, 1, 2}});

void BM_TrimBlank(benchmark::State& state) {
    // Ink only in the last byte: the scan crosses the whole line.
    std::vector<std::uint8_t> line(kDots / 4, 0);
    line.back() = 1;
    for (auto _ : state) benchmark::DoNotOptimize(TrimBlank(line, true));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(line.size()));
}
BENCHMARK(BM_TrimBlank);

void BM_PackBits(benchmark::State& state) {
    const auto line = Dithered(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 1);
    // The output buffer is sized once by PackBitsRoom for the line's length, so the loop itself
    // allocates nothing.
    std::vector<std::uint8_t> out(PackBitsRoom(line.size()));
    for (auto _ : state) benchmark::DoNotOptimize(PackBits(line, out.data()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(line.size()));
}
BENCHMARK(BM_PackBits)->ArgNames({"bits", "coverage"})->ArgsProduct({{1, 2}, {5, 50}});

void BM_Deflate(benchmark::State& state) {
    const auto line = Dithered(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 1);
    // The output buffer is the input's size and is reused for every iteration.
    std::vector<std::uint8_t> out(line.size());
    LineDeflater deflater;
    for (auto _ : state) benchmark::DoNotOptimize(deflater.Deflate(line, out.data()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(line.size()));
}
BENCHMARK(BM_Deflate)->ArgNames({"bits", "coverage"})->ArgsProduct({{1, 2}, {5, 50}});

void BM_CountDots(benchmark::State& state) {
    const int bits = static_cast<int>(state.range(0));
    // Half coverage, seed 1, for both bit depths.
    const auto line = Dithered(bits, 50, 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(bits == 2 ? CountTwoBitDots(line) : CountOneBitDots(line));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(line.size()));
}
BENCHMARK(BM_CountDots)->ArgName("bits")->Arg(1)->Arg(2);

void BM_FluidScreen(benchmark::State& state) {
    constexpr int kPixels = 8400;  // 14 inches at 600 dpi
    LineSet set(LineSetShape{1, kPixels, 5, 4, true});
    std::mt19937 rng(1);
    for (int c = 0; c < 5; ++c) {
        // Values run from 0 to 0xFF00 on all five channels.
        for (int p = 0; p < kPixels; ++p) set[0].lines16[c][p] = static_cast<std::uint16_t>(rng() % 0xFF01);
    }
    InkCurve curve{};
    // A linear ramp: entry 16 is 16 * 100 / 16 = 100.
    for (std::size_t i = 0; i < curve.size(); ++i) curve[i] = static_cast<std::int32_t>(i * 100 / 16);
    std::vector<std::uint16_t> amounts(kPixels);
    std::vector<std::uint8_t> a(kPixels / 4), b(kPixels / 4);
    // The line number rises each iteration, so every call screens as a new line.
    std::int32_t lineNumber = 0;
    for (auto _ : state) {
        FluidAmounts(set[0], false, 1.0f, curve, FluidLevel(false, 3), amounts);
        ScreenFluid(amounts, lineNumber++, a, b);
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(b.data());
    }
    // Rated in pixels, not bytes, because the input is 16-bit samples and the output two packed
    // planes.
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_FluidScreen);

}  // namespace
}  // namespace rasterprep
