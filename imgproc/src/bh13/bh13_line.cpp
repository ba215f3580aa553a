// The line functions of the six-neighbour error diffusions: one bit per dot
// (v2) and two bits per dot (v4) over the same state.
//
// Each dot gathers, rather than pushes, its error: the residuals of the two
// dots just done on its own line, three of the previous line and one of the
// line before that, weighted
//
//                 prev2[p]
//   prev[p-1]  2 prev[p]  prev[p+1]
//   cur[p-2]  2 cur[p-1]    (p)          (going right; mirrored going left)
//
// for a sum of weight 8. Residuals are int16 and wrap; thresholds are
// compared in int32. Lines run serpentine, and the lead slot of a call (the
// slot of its first channel) keeps the matrix position and the line count
// for every channel of the call.
#include <algorithm>

#include "bh13/bh13_levels.h"
#include "bh13/bh13_state.h"

namespace rasterprep {

namespace {

constexpr int kMaxChannel = static_cast<int>(kBH13Slots) - 1;
// Shifts of 16 or more would be undefined on an int16 value widened to int;
// 15 already gives the full sign fill.
constexpr int kMaxShift = 15;

std::int16_t Wrap(std::int32_t v) { return static_cast<std::int16_t>(v); }

// The shared values, widened once per line.
struct Shared {
    std::int32_t thresholdBase;
    std::int32_t noiseSplit;
    int shiftHigh;
    int shiftLow;
};

// The neighbour sum N, wrapped to 16 bits. `e` is the current dot's entry;
// `back` is the entry step back along the line (-3 going right, +3 going
// left); the previous rows lie at po and p2o within the same position.
std::int16_t Gather(const std::int16_t* e, std::ptrdiff_t back, std::ptrdiff_t po,
                    std::ptrdiff_t p2o) {
    const std::int32_t n = 2 * (e[back] + e[po]) + e[p2o] + e[po - 3] + e[po + 3] + e[2 * back];
    return Wrap(n);
}

// The unscaled threshold t of a dot: the matrix entry at (x, y) picks the
// branch, the entry at the mirrored column (255 - x) gives the value.
std::int32_t ThresholdStep(const Shared& shared, const std::int16_t* row, std::int32_t x) {
    const std::int32_t o = row[255 - x];
    if (row[x] < shared.noiseSplit) return (o >> shared.shiftLow) + 2;
    return std::max(2, (o >> shared.shiftHigh) + 2 + shared.thresholdBase);
}

// A level-0 dot never prints; its residual creeps up by one per dot and drops
// by blankCut once it reaches the threshold. Not clamped.
std::int16_t Blank(std::int16_t u, std::int32_t v, const BH13SlotParams& p) {
    u = Wrap(u + 1);
    if (u >= v + p.blankThreshold) u = Wrap(u - p.blankCut);
    return u;
}

// One bit per dot.
struct TwoLevels {
    static constexpr int kBits = 1;

    static std::int32_t Threshold(std::int32_t t) { return 4 * std::min(t, 255); }

    static int Decide(std::int16_t& u, std::int16_t d, std::int32_t v, std::int16_t pattern,
                      const BH13SlotParams& p) {
        if (d == 0) {
            u = Blank(u, v, p);
            return 0;
        }
        int bit = 0;
        if (u >= v + p.thresholdLarge) {
            bit = 1;
            u = Wrap(u - p.dotValueLarge);
        } else if (pattern >= 2) {
            bit = 0;
        } else if (u < -(p.blankCut / 4)) {
            // Strongly negative on a forcing position: a dot anyway.
            bit = 1;
            u = Wrap(u - p.blankCut);
        } else if (u < -(p.blankCut / 16)) {
            bit = 1;
            u = Wrap(u - p.dotValueSmall);
        }
        u = std::min(u, d);
        return bit;
    }
};

// Two bits per dot: 0 none, 1 small, 2 medium, 3 large.
struct FourLevels {
    static constexpr int kBits = 2;

    static std::int32_t Threshold(std::int32_t t) { return t >= 255 ? 1020 : std::max(4 * t, 2); }

    static int Decide(std::int16_t& u, std::int16_t d, std::int32_t v, std::int16_t pattern,
                      const BH13SlotParams& p) {
        if (d == 0) {
            u = Blank(u, v, p);
            return 0;
        }
        int code = 0;
        if (u >= v + p.thresholdLarge) {
            code = 3;
            u = Wrap(u - p.dotValueLarge);
        } else if (u >= v + p.thresholdMedium) {
            code = 2;
            u = Wrap(u - p.dotValueMedium);
        } else if (u >= v + p.thresholdSmall) {
            code = 1;
            u = Wrap(u - p.dotValueSmall);
        } else if (pattern >= 1) {
            code = 0;
        } else if (u < -(p.blankCut / 4)) {
            code = 1;
            u = Wrap(u - p.blankCut);
        } else if (u < -(p.blankCut / 16)) {
            code = 1;
            u = Wrap(u - p.dotValueSmall);
        }
        u = std::min(u, d);
        return code;
    }
};

bool CallFits(const BH13State& state, int width, int first, int last) {
    if (first < 0 || last > kMaxChannel || first > last || width < 0) return false;
    const std::int64_t dots = static_cast<std::int64_t>(width) * (state.doubleWidth != 0 ? 2 : 1);
    return dots <= state.dots;
}

template <typename Rule>
void RunLine(BH13State& state, std::uint16_t** in, std::uint8_t** out, int width, int first,
             int last) {
    if (!CallFits(state, width, first, last)) return;
    EDDATA& data = state.data;
    constexpr int kPerByte = 8 / Rule::kBits;
    constexpr int kTopShift = 8 - Rule::kBits;
    const Shared shared{data.thresholdBase, data.noiseSplit, std::min<int>(data.shiftHigh, kMaxShift),
                        std::min<int>(data.shiftLow, kMaxShift)};

    BH13Slot* slots[kBH13Slots] = {};
    for (int c = first; c <= last; ++c) slots[c] = &data.slots[BH13SlotOfChannel(data.splitChannel, c)];
    BH13Slot& lead = *slots[first];

    const BH13RingRows rows = BH13RowsOfRing(lead.ring);
    lead.prevOffset = rows.prevOffset;
    lead.prev2Offset = rows.prev2Offset;
    const bool rightward = (lead.lineCount & 1) == 0;
    const int repeat = state.doubleWidth != 0 ? 2 : 1;
    const std::int32_t dots = width * repeat;
    const std::ptrdiff_t step = rightward ? kBH13Rows : -kBH13Rows;
    const std::ptrdiff_t po = rows.prevOffset;
    const std::ptrdiff_t p2o = rows.prev2Offset;

    const std::int32_t startDot = rightward ? 0 : dots - 1;
    for (int c = first; c <= last; ++c) {
        BH13Slot& slot = *slots[c];
        slot.cursor = slot.errorRows.data() + kBH13Rows * (startDot + kBH13Margin) + rows.current;
        slot.dotByte = 0;
    }

    std::int32_t x = lead.x;
    const std::int32_t y = lead.y;
    std::int32_t k = startDot;  // dot position, counted from the left
    for (std::int32_t n = 0; n < width; ++n) {
        const std::int32_t i = rightward ? n : width - 1 - n;
        for (int c = first; c <= last; ++c) slots[c]->level = BH13DotLevel(in[c][i]);
        for (int r = 0; r < repeat; ++r) {
            for (int c = first; c <= last; ++c) {
                BH13Slot& slot = *slots[c];
                std::int16_t* e = slot.cursor;
                const std::int16_t sum = Gather(e, -step, po, p2o);
                std::int16_t u = Wrap(slot.level + (sum >> 3));
                const std::int16_t* thresholdRow = slot.thresholdMatrix.data() + y * 256;
                const std::int32_t v = Rule::Threshold(ThresholdStep(shared, thresholdRow, x));
                const int code =
                    Rule::Decide(u, slot.level, v, slot.patternMatrix[static_cast<std::size_t>(y * 256 + x)],
                                 slot.params);
                *e = u;
                slot.cursor = e + step;
                // Dot k sits at the high end of its byte's free bits: filled
                // from the bottom going right, from the top going left.
                if (rightward) {
                    slot.dotByte = static_cast<std::uint8_t>((slot.dotByte << Rule::kBits) | code);
                    if (k % kPerByte == kPerByte - 1) out[c][k / kPerByte] = slot.dotByte;
                } else {
                    slot.dotByte = static_cast<std::uint8_t>((slot.dotByte >> Rule::kBits) | (code << kTopShift));
                    if (k % kPerByte == 0) out[c][k / kPerByte] = slot.dotByte;
                }
            }
            x = (x + (rightward ? 1 : -1)) & 255;
            k += rightward ? 1 : -1;
        }
    }
    // Going right, a last byte short of dots still has them in its low bits.
    const std::int32_t rest = dots % kPerByte;
    if (rightward && rest != 0) {
        for (int c = first; c <= last; ++c) {
            out[c][dots / kPerByte] =
                static_cast<std::uint8_t>(slots[c]->dotByte << (Rule::kBits * (kPerByte - rest)));
        }
    }

    lead.x = x;
    lead.y = (y + 1) & 255;
    lead.lineCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(lead.lineCount) + 1u);
    lead.ring = (lead.ring + 1) % 3;
}

}  // namespace

void WriteErrdiff_From_BH13v2_InFF00(void* state, std::uint16_t** in, std::uint8_t** out, int width,
                                     int, int first, int last) {
    if (state == nullptr) return;
    RunLine<TwoLevels>(*static_cast<BH13State*>(state), in, out, width, first, last);
}

void WriteErrdiff_From_BH13v4_InFF00(void* state, std::uint16_t** in, std::uint8_t** out, int width,
                                     int, int first, int last) {
    if (state == nullptr) return;
    RunLine<FourLevels>(*static_cast<BH13State*>(state), in, out, width, first, last);
}

}  // namespace rasterprep
