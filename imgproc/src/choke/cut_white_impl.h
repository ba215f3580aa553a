// The working white choke. Each pushed line becomes a row of codes in the
// window; the middle line, whose ry lines above and below are then known,
// is cut:
//  - white under colour (code 2) is removed when a cell of ellipse 1 around
//    it has no white;
//  - white without colour (code 1) is lowered to the edge white when a cell
//    of ellipse 2 around it has white under colour.
// The tests read only the pushed codes and their changed forms, so a choke
// never spreads from one cut pixel to the next.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "choke/cut_white_ellipse.h"
#include "choke/cut_white_rows.h"
#include "imgproc/rasterprep.h"
#include "stages/choke.h"

namespace rasterprep {

// The white limit of a pixel that keeps its white.
inline constexpr std::int32_t kFullWhite = 0xFF00;

class CutWhiteImpl final : public CutWhite {
public:
    // `width`: samples per plane line of the lines to come. Radii below 0
    // count as 0. Throws std::bad_alloc when the window cannot be held;
    // nothing is allocated afterwards.
    CutWhiteImpl(const YMWhiteParam& white, std::int32_t width);

    // The choke of the engine: the config's white settings and samples per
    // line; null with `error` at 0 (out of memory) when its window cannot
    // be held.
    static std::unique_ptr<CutWhite> Open(const ChokeConfig& config, std::int32_t& error);

    // Null, or a line marked blank, is a row without white. In a line the
    // white plane is the last plane; every other plane is colour.
    void PushLine(const LineRecord* line) override;
    // `line` must be the line pushed maxRy pushes earlier. Returns 0, or
    // kErrBadArgument for a line without 16-bit planes.
    std::int32_t CutLine(LineRecord& line) override;

    std::int32_t width() const { return width_; }
    std::int32_t edgeWhite() const { return edgeWhite_; }
    std::int32_t maxRx() const { return maxRx_; }
    std::int32_t maxRy() const { return maxRy_; }
    const CutWhiteEllipse& ellipse1() const { return ellipse1_; }
    const CutWhiteEllipse& ellipse2() const { return ellipse2_; }
    const std::vector<CellOffset>& listA() const { return listA_; }
    const std::vector<CellOffset>& listB() const { return listB_; }
    const std::vector<CellOffset>& listC() const { return listC_; }
    const std::vector<CellOffset>& listD() const { return listD_; }
    const CutWhiteRows& rows() const { return rows_; }

private:
    // Whether a cell of ellipse 1 around byte `at` of the middle row has no
    // white: only the right-edge cells when the left neighbour kept code 2.
    bool SeesNoWhite(std::int32_t at, bool incremental) const;
    // Whether a cell of ellipse 2 around byte `at` has white under colour.
    bool SeesColour(std::int32_t at, bool incremental) const;
    // Whether a row of an ellipse (half widths by dy + ry, prefix counts by
    // ring position) holds a counted code in its interval widened to the
    // `run` pixels from byte `at` of the middle row.
    bool RunHits(const std::int32_t* const* countsAt, const std::int32_t* halfWidth,
                 std::int32_t ry, std::int32_t at, std::int32_t run) const;
    // Cuts the pixel at byte `at` of the middle row and limits its white.
    void CutPixel(std::uint8_t* middle, std::int32_t at, std::uint16_t& value,
                  std::int32_t edge) const;

    std::int32_t width_;
    std::int32_t rx1_, ry1_, rx2_, ry2_;
    std::int32_t edgeWhite_;
    std::int32_t maxRx_, maxRy_;
    CutWhiteEllipse ellipse1_;
    CutWhiteEllipse ellipse2_;
    std::vector<CellOffset> listA_, listB_, listC_, listD_;
    std::vector<std::int32_t> halfWidth1_, halfWidth2_;  // by dy + ry
    CutWhiteRows rows_;
    // Per ring position, refreshed at each CutLine.
    std::vector<const std::uint8_t*> codesAt_;
    std::vector<const std::int32_t*> noWhiteAt_;
    std::vector<const std::int32_t*> colourAt_;
};

}  // namespace rasterprep
