#include "errdiff_tables.h"

#include <algorithm>
#include <numeric>

#include "array_source.h"
#include "splitmix64.h"

namespace tablegen {

namespace {

constexpr std::uint64_t kNoiseSeed = 0x4E4F495345303031u;  // "NOISE001"
constexpr std::uint64_t kSeedsSeed = 0x5345454453303031u;  // "SEEDS001"

constexpr std::size_t kFreeBegin = kNoiseHead.size();
constexpr std::size_t kFreeEnd = kNoiseSize - kNoiseTail.size();

bool IsFixed(std::size_t i) { return i < kFreeBegin || i >= kFreeEnd; }

// Length of the run of marked entries through i, if i were marked.
std::size_t RunThrough(const std::vector<bool>& marked, std::size_t i) {
    std::size_t left = 0;
    while (left < i && marked[i - left - 1]) ++left;
    std::size_t right = 0;
    while (i + right + 1 < marked.size() && marked[i + right + 1]) ++right;
    return left + 1 + right;
}

// Where the non-floor entries go: the fixed ones where the head and tail put
// them, the free ones shuffled over the free positions, then every run longer
// than kNoiseMaxRun broken by moving one of its free entries to a random
// floor position where it makes no long run of its own.
std::vector<bool> PlaceNoise(SplitMix64& rng, std::size_t freeCount) {
    std::vector<bool> marked(kNoiseSize, false);
    for (std::size_t i = 0; i < kFreeBegin; ++i) marked[i] = kNoiseHead[i] != kNoiseFloor;
    for (std::size_t i = kFreeEnd; i < kNoiseSize; ++i) {
        marked[i] = kNoiseTail[i - kFreeEnd] != kNoiseFloor;
    }
    std::vector<bool> pattern(kFreeEnd - kFreeBegin, false);
    std::fill_n(pattern.begin(), freeCount, true);
    rng.Shuffle(pattern);
    std::copy(pattern.begin(), pattern.end(), marked.begin() + kFreeBegin);

    bool moved = true;
    while (moved) {
        moved = false;
        for (std::size_t i = 0; i < kNoiseSize; ++i) {
            if (!marked[i]) continue;
            std::size_t end = i;
            while (end < kNoiseSize && marked[end]) ++end;
            if (end - i > static_cast<std::size_t>(kNoiseMaxRun)) {
                // Its fourth entry, or (where the run reaches into the fixed
                // tail) its last free one.
                std::size_t from = i + static_cast<std::size_t>(kNoiseMaxRun);
                if (IsFixed(from)) {
                    from = end - 1;
                    while (IsFixed(from)) --from;
                }
                marked[from] = false;
                for (;;) {
                    const std::size_t to = kFreeBegin + rng.Below(kFreeEnd - kFreeBegin);
                    if (marked[to] || to == from) continue;
                    if (RunThrough(marked, to) > static_cast<std::size_t>(kNoiseMaxRun)) continue;
                    marked[to] = true;
                    break;
                }
                moved = true;
            }
            i = end;
        }
    }
    return marked;
}

}  // namespace

std::vector<std::int32_t> MakeThresholdNoise() {
    SplitMix64 rng(kNoiseSeed);

    // Every value of kNoiseLow..kNoiseHigh 9 times, a random choice of them
    // 10 times, to make up the non-floor count; less those the head and tail
    // already hold.
    const std::int32_t valueCount = kNoiseHigh - kNoiseLow + 1;
    const std::int32_t others = static_cast<std::int32_t>(kNoiseSize) - kNoiseTwos;
    std::vector<std::int32_t> order(static_cast<std::size_t>(valueCount));
    std::iota(order.begin(), order.end(), kNoiseLow);
    rng.Shuffle(order);
    std::vector<std::int32_t> repeats(static_cast<std::size_t>(valueCount), kNoiseMinRepeat);
    for (std::int32_t k = 0; k < others - kNoiseMinRepeat * valueCount; ++k) {
        ++repeats[static_cast<std::size_t>(order[static_cast<std::size_t>(k)] - kNoiseLow)];
    }
    auto take = [&](std::int32_t v) {
        if (v != kNoiseFloor) --repeats[static_cast<std::size_t>(v - kNoiseLow)];
    };
    std::for_each(kNoiseHead.begin(), kNoiseHead.end(), take);
    std::for_each(kNoiseTail.begin(), kNoiseTail.end(), take);
    std::vector<std::int32_t> values;
    for (std::int32_t v = kNoiseLow; v <= kNoiseHigh; ++v) {
        values.insert(values.end(),
                      static_cast<std::size_t>(repeats[static_cast<std::size_t>(v - kNoiseLow)]),
                      v);
    }
    rng.Shuffle(values);

    const std::vector<bool> marked = PlaceNoise(rng, values.size());
    std::vector<std::int32_t> table(kNoiseSize, kNoiseFloor);
    std::copy(kNoiseHead.begin(), kNoiseHead.end(), table.begin());
    std::copy(kNoiseTail.begin(), kNoiseTail.end(),
              table.begin() + static_cast<std::ptrdiff_t>(kFreeEnd));
    std::size_t next = 0;
    for (std::size_t i = kFreeBegin; i < kFreeEnd; ++i) {
        if (marked[i]) table[i] = values[next++];
    }
    return table;
}

std::vector<std::int32_t> MakeResidualSeeds() {
    SplitMix64 rng(kSeedsSeed);
    std::vector<std::int32_t> table(kSeedsSize);
    std::copy(kSeedHead.begin(), kSeedHead.end(), table.begin());

    // The free entries drawn around the mean the sum asks for (about -12.5):
    // uniform in -32..6; two random ones pinned to the ends of the range.
    for (std::size_t i = kSeedHead.size(); i < kSeedsSize; ++i)
        table[i] = rng.Between(-32, kSeedHigh);
    const std::size_t freeCount = kSeedsSize - kSeedHead.size();
    const std::size_t low = kSeedHead.size() + rng.Below(freeCount);
    std::size_t high = low;
    while (high == low) high = kSeedHead.size() + rng.Below(freeCount);
    table[low] = kSeedLow;
    table[high] = kSeedHigh;

    // Steps of one on random unpinned entries until the sum is right.
    std::int32_t gap = kSeedSum - std::accumulate(table.begin(), table.end(), 0);
    while (gap != 0) {
        const std::size_t i = kSeedHead.size() + rng.Below(freeCount);
        if (i == low || i == high) continue;
        if (gap > 0 && table[i] < kSeedHigh) {
            ++table[i];
            --gap;
        } else if (gap < 0 && table[i] > kSeedLow) {
            --table[i];
            ++gap;
        }
    }
    return table;
}

std::string ErrdiffTablesSource() {
    std::string text =
        "// Generated by imgproc/tablegen; do not edit. To remake it:\n"
        "//   tablegen errdiff imgproc/src/halftone/errdiff_tables_data.cpp\n"
        "// ThresholdNoise: 2869 entries of 2 and 1227 of 94-222 (each value 9 or\n"
        "// 10 times) in runs of at most 3, splitmix64 seed \"NOISE001\".\n"
        "// ResidualSeeds: -45..6, sum -3201, splitmix64 seed \"SEEDS001\".\n"
        "#include \"halftone/errdiff_tables.h\"\n"
        "\n"
        "namespace rasterprep {\n"
        "\n";
    text += ArrayDefinition("std::uint8_t", "kThresholdNoiseSize", "ThresholdNoise",
                            MakeThresholdNoise(), 16);
    text += "\n";
    text += ArrayDefinition("std::int16_t", "kResidualSeedsSize", "ResidualSeeds",
                            MakeResidualSeeds(), 16);
    text += "\n}  // namespace rasterprep\n";
    return text;
}

}  // namespace tablegen
