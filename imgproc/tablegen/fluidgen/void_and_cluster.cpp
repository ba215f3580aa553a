#include "void_and_cluster.h"

#include <cmath>
#include <cstddef>
#include <limits>

namespace fluidgen {

namespace {

// splitmix64: a small generator whose sequence is fixed by its definition,
// unlike the standard library's distributions.
class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, n) by rejection, so no value is favoured.
    std::uint64_t Below(std::uint64_t n) {
        const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() -
                                    std::numeric_limits<std::uint64_t>::max() % n;
        std::uint64_t v;
        do v = Next(); while (v >= limit);
        return v % n;
    }

private:
    std::uint64_t state_;
};

// The energy of a cell is the sum, over the set cells, of a Gaussian of
// their toroidal distance (sigma 1.5, Ulichney's choice). Weights are scaled
// to integers once, so the rest of the run is exact; beyond radius 7 they
// round to nothing.
constexpr double kSigma = 1.5;
constexpr double kWeightScale = 65536.0;
constexpr int kRadius = 7;

struct Tap {
    int dx;
    int dy;
    std::int32_t weight;
};

std::vector<Tap> GaussianTaps() {
    std::vector<Tap> taps;
    for (int dy = -kRadius; dy <= kRadius; ++dy) {
        for (int dx = -kRadius; dx <= kRadius; ++dx) {
            const double d2 = static_cast<double>(dx * dx + dy * dy);
            const auto w = static_cast<std::int32_t>(
                std::lround(kWeightScale * std::exp(-d2 / (2.0 * kSigma * kSigma))));
            if (w > 0) taps.push_back({dx, dy, w});
        }
    }
    return taps;
}

class Field {
public:
    explicit Field(int side)
        : side_(side),
          set_(static_cast<std::size_t>(side) * side, 0),
          energy_(set_.size(), 0),
          taps_(GaussianTaps()) {}

    std::size_t size() const { return set_.size(); }
    bool IsSet(std::size_t cell) const { return set_[cell] != 0; }

    void Set(std::size_t cell) { Change(cell, 1); }
    void Clear(std::size_t cell) { Change(cell, -1); }

    // The set cell with the most energy: the centre of the tightest cluster.
    std::size_t TightestCluster() const { return Extreme(true); }
    // The clear cell with the least energy: the centre of the largest void.
    std::size_t LargestVoid() const { return Extreme(false); }

private:
    void Change(std::size_t cell, int sign) {
        set_[cell] = sign > 0 ? 1 : 0;
        const int x = static_cast<int>(cell % static_cast<std::size_t>(side_));
        const int y = static_cast<int>(cell / static_cast<std::size_t>(side_));
        for (const Tap& t : taps_) {
            const int tx = (x + t.dx + side_) % side_;
            const int ty = (y + t.dy + side_) % side_;
            energy_[static_cast<std::size_t>(ty) * side_ + tx] += sign * t.weight;
        }
    }

    // Ties go to the lowest cell.
    std::size_t Extreme(bool ofSet) const {
        std::size_t best = size();
        for (std::size_t c = 0; c < size(); ++c) {
            if (IsSet(c) != ofSet) continue;
            if (best == size() || (ofSet ? energy_[c] > energy_[best] : energy_[c] < energy_[best])) {
                best = c;
            }
        }
        return best;
    }

    int side_;
    std::vector<std::uint8_t> set_;
    std::vector<std::int32_t> energy_;
    std::vector<Tap> taps_;
};

}  // namespace

std::vector<std::int32_t> VoidAndCluster(int side, std::uint64_t seed) {
    Field field(side);
    const std::size_t n = field.size();
    std::vector<std::int32_t> rank(n, 0);
    SplitMix64 rng(seed);

    // Initial pattern: a tenth of the cells, chosen at random...
    std::vector<std::size_t> cells(n);
    for (std::size_t c = 0; c < n; ++c) cells[c] = c;
    for (std::size_t i = n - 1; i > 0; --i) {
        std::swap(cells[i], cells[static_cast<std::size_t>(rng.Below(i + 1))]);
    }
    const std::size_t initial = n / 10;
    for (std::size_t i = 0; i < initial; ++i) field.Set(cells[i]);

    // ...then evened out: move the tightest cluster's cell into the largest
    // void until that would put it back where it was.
    for (std::size_t step = 0; step < n; ++step) {
        const std::size_t cluster = field.TightestCluster();
        field.Clear(cluster);
        const std::size_t hole = field.LargestVoid();
        field.Set(hole);
        if (hole == cluster) break;
    }
    const Field start = field;

    // Ranks below the initial count: take cells out of the tightest
    // clusters, highest rank first.
    for (std::size_t r = initial; r-- > 0;) {
        const std::size_t cluster = field.TightestCluster();
        field.Clear(cluster);
        rank[cluster] = static_cast<std::int32_t>(r);
    }

    // The remaining ranks: fill the largest voids in turn. Past half
    // coverage this is the same as taking the tightest cluster of the clear
    // cells, whose energy is the total weight less that of the set cells.
    field = start;
    for (std::size_t r = initial; r < n; ++r) {
        const std::size_t hole = field.LargestVoid();
        field.Set(hole);
        rank[hole] = static_cast<std::int32_t>(r);
    }
    return rank;
}

}  // namespace fluidgen
