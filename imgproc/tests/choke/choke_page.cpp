/*
 * Builds small pages of 16-bit white and colour values and gives two ways to choke them: a
 * brute-force reference over ellipses, and a driver that runs the production CutWhiteImpl through
 * a LineSet. Code() sorts each pixel into 0 (no white, off the page or on a blank line), 1 (white
 * only) or 2 (white under colour), and the reference decides every pixel from these codes on the
 * unchanged page. RunChoke puts colour in plane 0 and white in plane 1, pushes the lines, cuts
 * each one maxRy pushes later, then drains with null pushes. NoisePage and RectanglePage draw from
 * the caller's mt19937, so a fixed seed repeats the page.
 */
#include "choke/choke_page.h"

#include <algorithm>

#include "choke/cut_white_impl.h"
#include "lines/line_set.h"

namespace rasterprep::testing {

namespace {

constexpr std::int32_t kPlanes = 2;  // one colour plane, then white

// A blank line or zero white gives 0 whatever the colour, so white 0 with colour 0x4000 is 0, and
// white 500 with colour 0 is 1.
std::uint8_t Code(const ChokePage& page, std::int64_t x, std::int64_t y) {
    if (x < 0 || y < 0 || x >= page.width || y >= page.lines()) return 0;
    const auto ux = static_cast<std::size_t>(x);
    const auto uy = static_cast<std::size_t>(y);
    if (page.blank[uy] || page.white[uy][ux] == 0) return 0;
    return page.colour[uy][ux] != 0 ? 2 : 1;
}

// The box test rejects cells outside the radii first, then the integer form of the ellipse is
// taken in 64 bits; with rx 2, ry 1 the cell (1, -1) gives 4 + 4 = 8 > 4 and is out, (0, -1) gives
// 4 <= 4 and is in; a zero radius leaves a straight segment.
bool InEllipse(std::int64_t dx, std::int64_t dy, std::int64_t rx, std::int64_t ry) {
    if (dx < -rx || dx > rx || dy < -ry || dy > ry) return false;
    return dx * dx * ry * ry + dy * dy * rx * rx <= rx * rx * ry * ry;
}

// Whether any cell of the ellipse around (x, y), centre aside, has a code
// for which `hit` holds.
template <class Hit>
bool AnyCell(const ChokePage& page, std::int32_t x, std::int32_t y, std::int32_t rx, std::int32_t ry,
             Hit hit) {
    // Scans the bounding box; with both radii zero only the centre is in it, so the answer is
    // always false.
    for (std::int32_t dy = -ry; dy <= ry; ++dy) {
        for (std::int32_t dx = -rx; dx <= rx; ++dx) {
            if ((dx != 0 || dy != 0) && InEllipse(dx, dy, rx, ry) && hit(Code(page, x + dx, y + dy))) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

// white(colour) copies colour, so both planes start as zeros of lines x w; this needs colour
// declared before white.
ChokePage::ChokePage(std::int32_t w, std::int32_t lines)
    : width(w),
      colour(static_cast<std::size_t>(lines), std::vector<std::uint16_t>(static_cast<std::size_t>(w))),
      white(colour),
      blank(static_cast<std::size_t>(lines), false) {}

// x and y must lie inside the page; neither index is checked.
void ChokePage::Set(std::int32_t x, std::int32_t y, std::uint16_t w, std::uint16_t c) {
    white[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = w;
    colour[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = c;
}

// Radius pair 1 becomes the choke and pair 2 the antiblur; every other field stays zero from the
// value initialisation.
YMWhiteParam ChokeSettings(std::int32_t rx1, std::int32_t ry1, std::int32_t rx2, std::int32_t ry2,
                           std::int32_t edgeWhite, bool margin) {
    YMWhiteParam white{};
    white.whiteUsed = 1;
    white.chokeX = rx1;
    white.chokeY = ry1;
    white.antiblurX = rx2;
    white.antiblurY = ry2;
    white.chokeWhite = edgeWhite;
    white.whiteMargin = margin ? 1 : 0;
    return white;
}

std::vector<std::vector<std::uint16_t>> ReferenceChoke(const ChokePage& page, const YMWhiteParam& s) {
    // Negative radii count as zero, as in the production choke.
    const std::int32_t rx1 = std::max(s.chokeX, 0), ry1 = std::max(s.chokeY, 0);
    const std::int32_t rx2 = std::max(s.antiblurX, 0), ry2 = std::max(s.antiblurY, 0);
    // The margin takes 95 percent through float and truncates: 40000 gives 38000.
    const std::int32_t edge = s.whiteMargin != 0
                                  ? static_cast<std::int32_t>(static_cast<float>(s.chokeWhite) * 0.95f)
                                  : s.chokeWhite;
    // Codes are read from page, not from out, so a pixel cut here never changes the decision for
    // its neighbours.
    std::vector<std::vector<std::uint16_t>> out = page.white;
    for (std::int32_t y = 0; y < page.lines(); ++y) {
        for (std::int32_t x = 0; x < page.width; ++x) {
            std::uint16_t& w = out[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            const std::uint8_t c = Code(page, x, y);
            // Off-page cells and blank lines have code 0, so coloured white within ellipse 1 of a
            // page edge or a blank line is cleared.
            if (c == 2 && AnyCell(page, x, y, rx1, ry1, [](std::uint8_t v) { return v == 0; })) {
                w = 0;
            } else if (c == 1 && AnyCell(page, x, y, rx2, ry2, [](std::uint8_t v) { return v == 2; })) {
                w = static_cast<std::uint16_t>(std::min<std::int32_t>(w, edge));
            }
        }
    }
    return out;
}

std::vector<std::vector<std::uint16_t>> RunChoke(const ChokePage& page, const YMWhiteParam& white) {
    LineSet lines(LineSetShape{page.lines(), page.width, kPlanes, 4, true});
    for (std::int32_t y = 0; y < page.lines(); ++y) {
        LineRecord& line = lines[y];
        line.blank = page.blank[static_cast<std::size_t>(y)] ? 1 : 0;
        std::ranges::copy(page.colour[static_cast<std::size_t>(y)], Plane16(line, 0).begin());
        std::ranges::copy(page.white[static_cast<std::size_t>(y)], Plane16(line, 1).begin());
    }
    // A line can be cut only once every line within maxRy below it has been pushed, hence the
    // delay.
    CutWhiteImpl choke(white, page.width);
    const std::int32_t delay = choke.maxRy();
    std::int32_t next = 0;  // the next line to cut
    const auto cut = [&] {
        if (next < page.lines()) choke.CutLine(lines[next]);
        ++next;
    };
    for (std::int32_t y = 0; y < page.lines(); ++y) {
        // Blank lines still have their planes copied but reach the choke as null, as rows with no
        // white.
        choke.PushLine(lines[y].blank != 0 ? nullptr : &lines[y]);
        // After pushing line y, line y - delay has its whole window present.
        if (y >= delay) cut();
    }
    for (std::int32_t k = 0; k < delay; ++k) {
        choke.PushLine(nullptr);
        if (page.lines() + k >= delay) cut();
    }
    std::vector<std::vector<std::uint16_t>> out;
    for (std::int32_t y = 0; y < page.lines(); ++y) {
        const auto plane = Plane16(lines[y], 1);
        out.emplace_back(plane.begin(), plane.end());
    }
    return out;
}

ChokePage NoisePage(std::int32_t width, std::int32_t lines, std::mt19937& rng) {
    ChokePage page(width, lines);
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<int> value(1, 0xFF00);
    for (std::int32_t y = 0; y < lines; ++y) {
        // Short-circuit: the second draw happens only after a first 0, so a line is blank with
        // chance 1/10 x 7/10 = 7/100.
        page.blank[static_cast<std::size_t>(y)] = kind(rng) == 0 && kind(rng) < 7;
        for (std::int32_t x = 0; x < width; ++x) {
            const int k = kind(rng);  // 0-1 nothing, 2-5 white only, 6-9 white under colour
            if (k < 2) continue;
            // White is drawn from 1 to 0xFF00, never 0, so a set pixel is code 1 or code 2.
            page.Set(x, y, static_cast<std::uint16_t>(value(rng)),
                     k < 6 ? 0 : static_cast<std::uint16_t>(value(rng)));
        }
    }
    return page;
}

// Needs width and lines of at least 1 for the position ranges; 2 to 8 rectangles are drawn, and
// later ones overwrite earlier ones.
ChokePage RectanglePage(std::int32_t width, std::int32_t lines, std::mt19937& rng) {
    ChokePage page(width, lines);
    std::uniform_int_distribution<int> coin(0, 6);
    std::uniform_int_distribution<int> value(1, 0xFF00);
    std::uniform_int_distribution<std::int32_t> px(0, width - 1), py(0, lines - 1);
    const int rects = 2 + coin(rng);
    for (int r = 0; r < rects; ++r) {
        // Corners are drawn independently and ordered by min/max in the loops below.
        const std::int32_t x0 = px(rng), x1 = px(rng), y0 = py(rng), y1 = py(rng);
        // Coloured with chance 4/7; clear (white 0) with chance 1/7, and a clear coloured
        // rectangle is colour without white, code 0.
        const bool coloured = coin(rng) >= 3;
        const bool clear = coin(rng) == 0;
        const auto w = static_cast<std::uint16_t>(value(rng));
        for (std::int32_t y = std::min(y0, y1); y <= std::max(y0, y1); ++y) {
            for (std::int32_t x = std::min(x0, x1); x <= std::max(x0, x1); ++x) {
                page.Set(x, y, clear ? 0 : w, coloured ? 0x4000 : 0);
            }
        }
    }
    // Blank lines are drawn after the rectangles with chance 1/7 x 2/7 = 2/49.
    for (std::int32_t y = 0; y < lines; ++y) page.blank[static_cast<std::size_t>(y)] = coin(rng) == 0 && coin(rng) < 2;
    return page;
}

}  // namespace rasterprep::testing
