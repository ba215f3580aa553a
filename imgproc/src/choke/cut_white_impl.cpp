#include "choke/cut_white_impl.h"

#include <algorithm>
#include <span>

#include "lifecycle/codes.h"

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
        for (std::int32_t x = 0; x < n; ++x) {
            if (white[static_cast<std::size_t>(x)] == 0) continue;
            bool colour = false;
            for (std::int32_t p = 0; p < whitePlane && !colour; ++p) {
                colour = line->lines16[p][x] != 0;
            }
            codes[x] = colour ? cut_code::kWhiteUnderColour : cut_code::kWhiteOnly;
        }
    }
    rows_.CountNewest();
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

    for (std::int32_t x = 0; x < n; ++x) {
        const std::int32_t at = rows_.left() + x;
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
        std::uint16_t& value = white[static_cast<std::size_t>(x)];
        if (value > limit) value = static_cast<std::uint16_t>(limit);
    }
    return 0;
}

}  // namespace rasterprep
