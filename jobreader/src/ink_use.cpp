#include "ink_use.h"

#include <algorithm>
#include <array>
#include <climits>

#include "joblang/joblang.h"
#include "plane_ops.h"

namespace ympreader {
namespace {

using joblang::LoadBe32;

constexpr std::size_t kShortForm = 64;
constexpr std::size_t kCountsForm = 128;
constexpr std::size_t kTotalsForm = 136;
constexpr std::size_t kRecords = 8;

// Amounts are weighed with the count rounded to single precision first, as
// the earlier firmware did; the product itself is double.
double Weigh(std::uint64_t count, double k) {
    return static_cast<double>(static_cast<float>(count)) * k;
}

// A weighed amount truncated to a count; amounts stay far below 2^31 for
// any 32-bit input, the clamp only keeps the conversion defined.
std::int64_t Trunc(double v) {
    return static_cast<std::int64_t>(std::clamp(v, 0.0, static_cast<double>(INT32_MAX)));
}

InkUse ShortForm(std::span<const std::uint8_t> p, const DotCountInputs& in) {
    InkUse r;
    // Sums wrap at 32 bits, like the records they come from.
    std::uint32_t w = 0, c = 0, e = 0, f = 0;
    for (std::size_t i = 0; i < kRecords; ++i) {
        const std::uint8_t* rec = p.data() + i * 8;
        const unsigned channel = rec[0] | (unsigned{rec[1]} << 8);
        const std::uint32_t count = LoadBe32(rec + 4);
        if (channel <= 3) {
            w += count;
        } else if (channel <= 7) {
            c += count;
        } else if (channel >= 256 && channel <= 259) {
            e += count;
        } else if (channel >= 260 && channel <= 263) {
            f += count;
        } else {
            r.unknownChannel = true;
        }
    }
    const bool fine = in.yResolution == 1200;
    const double k = fine ? 2e-5 : 3.8e-5;
    const double kc = fine ? 1.6e-5 : 3.8e-5;
    const auto wx = w > 0 ? static_cast<std::uint32_t>(Trunc(Weigh(w, k) + 200)) : 0u;
    const auto cx = c > 0 ? static_cast<std::uint32_t>(Trunc(Weigh(c, kc) + 60)) : 0u;
    r.white = (wx + 5u + e) / 10u;
    r.colour = (cx + 5u + f) / 10u;
    return r;
}

// The amount of one ink from its three dot sizes: all three sizes when the
// dot mode is non-zero, else the large dots alone; 0 when nothing is printed.
std::int64_t Amount(const std::array<std::uint64_t, 3>& n, const std::array<double, 3>& a, double base,
                    bool threeSizes) {
    if (threeSizes) {
        if (n[0] + n[1] + n[2] == 0) return 0;
        return Trunc(Weigh(n[0], a[0]) + Weigh(n[1], a[1]) + Weigh(n[2], a[2]) + base);
    }
    if (n[0] == 0) return 0;
    return Trunc(Weigh(n[0], a[0]) + base);
}

InkUse CountsForm(std::span<const std::uint8_t> p, const DotCountInputs& in) {
    InkUse r;
    std::array<std::uint64_t, 3> w{}, c{};
    for (std::size_t i = 0; i < kRecords; ++i) {
        const std::uint8_t* rec = p.data() + i * 16;
        std::array<std::uint64_t, 3>* into = rec[0] <= 3 ? &w : rec[0] <= 7 ? &c : nullptr;
        if (into == nullptr) {
            r.unknownChannel = true;
            continue;
        }
        for (std::size_t s = 0; s < 3; ++s) (*into)[s] += LoadBe32(rec + 4 + 4 * s);
    }
    // The white counts grow with the pass multiplier and the gain, as the
    // white plane does.
    const double pass = WhiteScaleFactor(false, in.passCharacter, in.passIndex, 0);
    for (std::uint64_t& v : w) v = static_cast<std::uint64_t>(static_cast<double>(v) * pass);
    if (in.gainIndex > 0) {
        for (std::uint64_t& v : w) v = v * in.gainValue / 400;
    }
    const bool fine = in.yResolution == 1200;
    const std::array<double, 3> aw = fine ? std::array{2e-5, 1e-5, 4e-6} : std::array{3.8e-5, 2e-5, 9.92e-6};
    const std::array<double, 3> ac = fine ? std::array{1.6e-5, 8e-6, 3.2e-6} : std::array{3.8e-5, 2e-5, 9.92e-6};
    const std::int64_t a = Amount(w, aw, 200, in.whiteDotMode != 0);
    const std::int64_t b = Amount(c, ac, 60, in.colourDotMode != 0);
    r.white = static_cast<std::uint32_t>((a + 5) / 10);
    r.colour = static_cast<std::uint32_t>((b + 5) / 10);
    return r;
}

}  // namespace

InkUse InkUseFromDotCount(std::span<const std::uint8_t> payload, const DotCountInputs& in) {
    switch (payload.size()) {
    case kShortForm: return ShortForm(payload, in);
    case kCountsForm: return CountsForm(payload, in);
    case kTotalsForm:
        return {LoadBe32(payload.data() + joblang::kDotCountWhiteTotal),
                LoadBe32(payload.data() + joblang::kDotCountColourTotal), false};
    default: return {};
    }
}

}  // namespace ympreader
