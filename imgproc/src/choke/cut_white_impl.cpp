#include "choke/cut_white_impl.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <span>

#include "imgproc/rasterprep_codes.h"

namespace rasterprep {

namespace {

std::int32_t EdgeWhite(const YMWhiteParam& white) {
    if (white.whiteMargin == 0) return white.chokeWhite;
    // 95 % in single precision, truncated towards 0.
    return static_cast<std::int32_t>(static_cast<float>(white.chokeWhite) * 0.95f);
}

std::vector<std::int32_t> HalfWidths(const CutWhiteEllipse& e) {
    std::vector<std::int32_t> half(static_cast<std::size_t>(e.height));
    for (std::int32_t dy = -e.ry; dy <= e.ry; ++dy) {
        half[static_cast<std::size_t>(dy + e.ry)] = e.HalfWidth(dy);
    }
    return half;
}

// The pushed codes of `count` pixels (kCount when not 0): the colour planes
// ORed together into `colour`, then each code from its white and that OR,
// with no branch on the pixels. A fixed count and unaliased pointers let
// both loops vectorise.
static_assert(cut_code::kNoWhite == 0 && cut_code::kWhiteOnly == 1 &&
              cut_code::kWhiteUnderColour == 2);
constexpr std::int32_t kStretch = 512;

template <std::int32_t kCount>
void CodeStretch(std::uint16_t* const* planes, std::int32_t colourPlanes, std::int32_t x0,
                 const std::uint16_t* __restrict white, std::uint16_t* __restrict colour,
                 std::uint8_t* __restrict codes, std::int32_t count = kCount) {
    if constexpr (kCount != 0) count = kCount;
    for (std::int32_t i = 0; i < count; ++i) colour[i] = 0;
    for (std::int32_t p = 0; p < colourPlanes; ++p) {
        const std::uint16_t* __restrict plane = planes[p] + x0;
        for (std::int32_t i = 0; i < count; ++i) colour[i] |= plane[i];
    }
    for (std::int32_t i = 0; i < count; ++i) {
        const auto hasWhite = static_cast<std::uint8_t>(white[i] != 0 ? 1 : 0);
        const auto hasColour = static_cast<std::uint8_t>(colour[i] != 0 ? 1 : 0);
        codes[i] = static_cast<std::uint8_t>(hasWhite + (hasWhite & hasColour));
    }
}

}  // namespace

CutWhiteImpl::CutWhiteImpl(const YMWhiteParam& white, std::int32_t width)
    : width_(std::max(width, 0)),
      rx1_(std::max(white.chokeX, 0)),
      ry1_(std::max(white.chokeY, 0)),
      rx2_(std::max(white.antiblurX, 0)),
      ry2_(std::max(white.antiblurY, 0)),
      edgeWhite_(EdgeWhite(white)),
      maxRx_(std::max(rx1_, rx2_)),
      maxRy_(std::max(ry1_, ry2_)),
      ellipse1_(rx1_, ry1_),
      ellipse2_(rx2_, ry2_),
      listA_(EllipseCells(ellipse1_)),
      listB_(RightEdgeCells(ellipse1_)),
      listC_(EllipseCells(ellipse2_)),
      listD_(RightEdgeCells(ellipse2_)),
      halfWidth1_(HalfWidths(ellipse1_)),
      halfWidth2_(HalfWidths(ellipse2_)),
      rows_(width_, maxRx_, maxRy_),
      codesAt_(static_cast<std::size_t>(rows_.size())),
      noWhiteAt_(codesAt_.size()),
      colourAt_(codesAt_.size()) {}

void CutWhiteImpl::PushLine(const LineRecord* line) {
    std::uint8_t* codes = rows_.Turn() + rows_.left();
    if (line != nullptr && line->blank == 0 && line->lines16 != nullptr && line->planes > 0) {
        const std::int32_t whitePlane = line->planes - 1;
        const std::span<const std::uint16_t> white = Plane16(*line, whitePlane);
        const auto n = static_cast<std::int32_t>(std::min<std::size_t>(white.size(), static_cast<std::size_t>(width_)));
        std::uint16_t colour[kStretch];
        for (std::int32_t x0 = 0; x0 < n; x0 += kStretch) {
            const std::int32_t m = std::min(kStretch, n - x0);
            const std::uint16_t* w = white.data() + x0;
            if (m == kStretch) {
                CodeStretch<kStretch>(line->lines16, whitePlane, x0, w, colour, codes + x0);
            } else {
                CodeStretch<0>(line->lines16, whitePlane, x0, w, colour, codes + x0, m);
            }
        }
    }
    rows_.CountNewest();
}

std::unique_ptr<CutWhite> CutWhiteImpl::Open(const ChokeConfig& config, std::int32_t& error) {
    error = 0;
    try {
        return std::make_unique<CutWhiteImpl>(config.white, config.samples);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool CutWhiteImpl::SeesNoWhite(std::int32_t at, bool incremental) const {
    if (incremental) {
        for (const CellOffset& c : listB_) {
            if (codesAt_[static_cast<std::size_t>(maxRy_ + c.dy)][at + c.dx] == cut_code::kNoWhite) {
                return true;
            }
        }
        return false;
    }
    // Every row of the ellipse as one run of cells: bytes at - h .. at + h.
    // The centre is code 2, so counting it changes nothing.
    for (std::int32_t dy = -ry1_; dy <= ry1_; ++dy) {
        const std::int32_t h = halfWidth1_[static_cast<std::size_t>(dy + ry1_)];
        const std::int32_t* count = noWhiteAt_[static_cast<std::size_t>(maxRy_ + dy)];
        if (count[at + h + 1] != count[at - h]) return true;
    }
    return false;
}

bool CutWhiteImpl::SeesColour(std::int32_t at, bool incremental) const {
    if (incremental) {
        for (const CellOffset& c : listD_) {
            if ((codesAt_[static_cast<std::size_t>(maxRy_ + c.dy)][at + c.dx] & cut_code::kColourBit) != 0) {
                return true;
            }
        }
        return false;
    }
    // As above; the centre is code 1, without the colour bit.
    for (std::int32_t dy = -ry2_; dy <= ry2_; ++dy) {
        const std::int32_t h = halfWidth2_[static_cast<std::size_t>(dy + ry2_)];
        const std::int32_t* count = colourAt_[static_cast<std::size_t>(maxRy_ + dy)];
        if (count[at + h + 1] != count[at - h]) return true;
    }
    return false;
}

bool CutWhiteImpl::RunHits(const std::int32_t* const* countsAt, const std::int32_t* halfWidth,
                           std::int32_t ry, std::int32_t at, std::int32_t run) const {
    for (std::int32_t dy = -ry; dy <= ry; ++dy) {
        const std::int32_t h = halfWidth[dy + ry];
        const std::int32_t* count = countsAt[maxRy_ + dy];
        if (count[at + run + h] != count[at - h]) return true;
    }
    return false;
}

void CutWhiteImpl::CutPixel(std::uint8_t* middle, std::int32_t at, std::uint16_t& value,
                            std::int32_t edge) const {
    std::uint8_t& code = middle[at];
    std::int32_t limit = kFullWhite;
    if (code == cut_code::kWhiteUnderColour) {
        if (SeesNoWhite(at, middle[at - 1] == cut_code::kWhiteUnderColour)) {
            code = cut_code::kRemoved;
            limit = 0;
        }
    } else if (code == cut_code::kWhiteOnly) {
        if (SeesColour(at, middle[at - 1] == cut_code::kWhiteOnly)) {
            code = cut_code::kLowered;
            limit = edge;
        }
    }
    if (value > limit) value = static_cast<std::uint16_t>(limit);
}

std::int32_t CutWhiteImpl::CutLine(LineRecord& line) {
    if (line.lines16 == nullptr || line.planes < 1) return kErrBadArgument;
    if (line.blank != 0) return 0;
    for (std::int32_t p = 0; p < rows_.size(); ++p) {
        const std::int32_t row = rows_.RowAt(p);
        codesAt_[static_cast<std::size_t>(p)] = rows_.Codes(row);
        noWhiteAt_[static_cast<std::size_t>(p)] = rows_.NoWhiteCounts(row);
        colourAt_[static_cast<std::size_t>(p)] = rows_.ColourCounts(row);
    }
    std::uint8_t* middle = rows_.Codes(rows_.RowAt(maxRy_));
    const std::span<std::uint16_t> white = Plane16(line, line.planes - 1);
    const auto n = static_cast<std::int32_t>(std::min<std::size_t>(white.size(), static_cast<std::size_t>(width_)));
    // A negative edge white would wrap round in the 16-bit plane.
    const std::int32_t edge = std::max(edgeWhite_, 0);

    // Eight pixels at a time where the middle row holds one code over all
    // of them. A run of code 0 changes nothing. The ellipses of a run's
    // pixels together cover, in each of their rows, one interval widened
    // by the run, so a run of code 2 (code 1) keeps its white when no such
    // interval of ellipse 1 (2) holds a code 0 (the colour bit); the run's
    // own codes are neither. Any other run goes pixel by pixel.
    constexpr std::int32_t kRun = 8;
    constexpr std::uint64_t kEveryByte = 0x0101010101010101u;
    const std::int32_t left = rows_.left();
    std::int32_t x = 0;
    while (x < n) {
        const std::int32_t at = left + x;
        if (x + kRun <= n) {
            std::uint64_t run;
            std::memcpy(&run, middle + at, sizeof run);
            const bool keeps =
                run == 0 ||
                (run == kEveryByte * cut_code::kWhiteUnderColour &&
                 !RunHits(noWhiteAt_.data(), halfWidth1_.data(), ry1_, at, kRun)) ||
                (run == kEveryByte * cut_code::kWhiteOnly &&
                 !RunHits(colourAt_.data(), halfWidth2_.data(), ry2_, at, kRun));
            if (keeps) {
                std::uint16_t* value = white.data() + x;
                for (std::int32_t i = 0; i < kRun; ++i) {
                    value[i] = std::min(value[i], static_cast<std::uint16_t>(kFullWhite));
                }
                x += kRun;
                continue;
            }
        }
        const std::int32_t end = std::min(x + kRun, n);
        for (; x < end; ++x) CutPixel(middle, left + x, white[static_cast<std::size_t>(x)], edge);
    }
    return 0;
}

}  // namespace rasterprep
