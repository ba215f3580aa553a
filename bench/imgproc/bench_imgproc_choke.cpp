// The white choke on 8400-pixel lines (14 inches at 600 dpi): PushLine and
// CutLine of every line, in pixels per second, with the heap allocations per
// line (none after construction).
//
// The design is photo-like: soft blobs of white-only white and of colour
// without white on a ground of white under colour, a different slice of it
// on every line. The worst case is a wide white-only zone beside coloured
// white under the driver's antiblur, where most cells of ellipse 2 must be
// looked at after a changed neighbour.
//
// CutLine works in place, so each cut goes to a fresh copy of its line; the
// copy (two planes) is part of the time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "choke/cut_white_impl.h"
#include "lines/line_set.h"
#include "platform_testing/alloc_counter.h"

namespace rasterprep {
namespace {

constexpr std::int32_t kWidth = 8400;
constexpr std::int32_t kDesignLines = 256;
constexpr std::int32_t kPlanes = 2;  // colour, then white
constexpr std::uint16_t kInk = 0x8000;

enum class Design { kPhoto, kWhiteBesideColour };

// Whether (x, y) lies in one of a few dozen discs spread over the design.
bool InBlob(std::int32_t x, std::int32_t y, std::uint32_t salt) {
    for (std::uint32_t i = 0; i < 24; ++i) {
        const std::uint32_t h = (i + 1) * 2654435761u ^ salt;
        const std::int32_t cx = static_cast<std::int32_t>(h % kWidth);
        const std::int32_t cy = static_cast<std::int32_t>((h >> 13) % kDesignLines);
        const std::int32_t r = 20 + static_cast<std::int32_t>((h >> 7) % 120);
        const std::int32_t dx = x - cx, dy = y - cy;
        if (dx * dx + dy * dy <= r * r) return true;
    }
    return false;
}

void FillDesign(LineSet& lines, Design design) {
    for (std::int32_t y = 0; y < kDesignLines; ++y) {
        LineRecord& line = lines[y];
        line.blank = 0;
        for (std::int32_t x = 0; x < kWidth; ++x) {
            std::uint16_t colour = kInk;
            std::uint16_t white = 0xC000;
            if (design == Design::kWhiteBesideColour) {
                if (x < kWidth / 2) colour = 0;
            } else if (InBlob(x, y, 0x1234u)) {
                colour = 0;  // white only
            } else if (InBlob(x, y, 0xBEEFu)) {
                white = 0;  // colour without white
            }
            line.lines16[0][x] = colour;
            line.lines16[1][x] = white;
        }
    }
}

void BM_Choke(benchmark::State& state, std::int32_t rx1, std::int32_t ry1, std::int32_t rx2,
              std::int32_t ry2, Design design) {
    LineSet source(LineSetShape{kDesignLines, kWidth, kPlanes, 4, true});
    FillDesign(source, design);
    LineSet scratch(LineSetShape{1, kWidth, kPlanes, 4, true});
    YMWhiteParam white{};
    white.whiteUsed = 1;
    white.chokeX = rx1;
    white.chokeY = ry1;
    white.antiblurX = rx2;
    white.antiblurY = ry2;
    white.chokeWhite = 30000;
    CutWhiteImpl choke(white, kWidth);
    const std::int32_t delay = choke.maxRy();
    const std::size_t planeBytes = sizeof(std::uint16_t) * kWidth;

    std::int64_t pushed = 0;
    const long before = qz::testing::AllocationCount();
    for (auto _ : state) {
        choke.PushLine(&source[static_cast<std::int32_t>(pushed % kDesignLines)]);
        if (pushed >= delay) {
            const LineRecord& due = source[static_cast<std::int32_t>((pushed - delay) % kDesignLines)];
            LineRecord& out = scratch[0];
            for (std::int32_t p = 0; p < kPlanes; ++p) std::memcpy(out.lines16[p], due.lines16[p], planeBytes);
            out.blank = 0;
            benchmark::DoNotOptimize(choke.CutLine(out));
        }
        ++pushed;
    }
    const long allocations = qz::testing::AllocationCount() - before;
    state.SetItemsProcessed(state.iterations() * kWidth);
    state.counters["Mpx/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kWidth / 1e6,
                                                 benchmark::Counter::kIsRate);
    state.counters["allocs_per_line"] =
        static_cast<double>(allocations) / static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
}

BENCHMARK_CAPTURE(BM_Choke, r2, 2, 2, 0, 0, Design::kPhoto);
BENCHMARK_CAPTURE(BM_Choke, r10, 10, 10, 0, 0, Design::kPhoto);
BENCHMARK_CAPTURE(BM_Choke, r2_antiblur100, 2, 2, 100, 100, Design::kPhoto);
BENCHMARK_CAPTURE(BM_Choke, worst_white_beside_colour, 2, 2, 100, 100, Design::kWhiteBesideColour);

}  // namespace
}  // namespace rasterprep
