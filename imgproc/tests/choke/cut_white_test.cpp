// The white choke: its structuring elements, and its result against the
// brute-force reference over many pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>
#include <vector>

#include "choke/choke_page.h"
#include "choke/cut_white_impl.h"

namespace rasterprep::testing {
namespace {

// ---- structuring elements -------------------------------------------------

struct SizeCase {
    // Expected counts per ellipse: cells is CellCount with the centre, all is the EllipseCells
    // size without it, and rightEdge is the RightEdgeCells size.
    std::int32_t rx, ry;
    std::int64_t cells;
    // One right-edge cell per row, except that with rx 0 the centre row's only cell is the centre
    // and is left out: (0, 2) has 5 rows and 4 edge cells.
    std::size_t all, rightEdge;
};

TEST(CutWhiteEllipse, CellCountsAndLists) {
    // Tracing (2, 1): row -1 holds dx 0, row 0 holds dx -2 to 2, and row 1 holds dx 0, giving 7
    // cells; (100, 100) gives 31417, close to pi x 10000.
    const SizeCase cases[] = {
        {1, 1, 5, 4, 3},   {2, 1, 7, 6, 3}, {0, 2, 5, 4, 4},
        {3, 0, 7, 6, 1},   {0, 0, 1, 0, 0}, {100, 100, 31417, 31416, 201},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "rx " << c.rx << " ry " << c.ry);
        const CutWhiteEllipse e(c.rx, c.ry);
        EXPECT_EQ(e.CellCount(), c.cells);
        const std::vector<CellOffset> all = EllipseCells(e);
        const std::vector<CellOffset> edge = RightEdgeCells(e);
        EXPECT_EQ(all.size(), c.all);
        EXPECT_EQ(edge.size(), c.rightEdge);
        // Both lists must run row by row, dy then dx, and must leave out the centre.
        for (const auto* list : {&all, &edge}) {
            const auto rowOrder = [](const CellOffset& a, const CellOffset& b) {
                return std::tie(a.dy, a.dx) < std::tie(b.dy, b.dx);
            };
            EXPECT_TRUE(std::ranges::is_sorted(*list, rowOrder));
            EXPECT_EQ(std::ranges::count(*list, CellOffset{0, 0}), 0);
        }
        // A right-edge cell is in the ellipse and its right neighbour is not.
        for (const CellOffset& cell : edge) {
            EXPECT_TRUE(e.Contains(cell.dx, cell.dy));
            EXPECT_FALSE(e.Contains(cell.dx + 1, cell.dy));
        }
    }
}

// The mask is (2rx + 1) x (2ry + 1) cells with each row padded to stride bytes: 3 rows of 8 give
// 24.
TEST(CutWhiteEllipse, MaskLayout) {
    const CutWhiteEllipse e(2, 1);
    EXPECT_EQ(e.width, 5);
    EXPECT_EQ(e.height, 3);
    EXPECT_EQ(e.stride, 8);
    EXPECT_EQ(e.mask.size(), 24u);
    // Row dy = -1 holds only dx = 0: 1 x 1 + 4 x 0 ... (dx^2 ry^2 + dy^2 rx^2 <= rx^2 ry^2).
    const std::uint8_t top[8] = {0, 0, 1, 0, 0, 0, 0, 0};
    // Unlike the cell lists, the mask keeps the centre, and the padding bytes are zero.
    const std::uint8_t middle[8] = {1, 1, 1, 1, 1, 0, 0, 0};
    EXPECT_TRUE(std::equal(top, top + 8, e.mask.begin()));
    EXPECT_TRUE(std::equal(middle, middle + 8, e.mask.begin() + 8));
    // The bottom row repeats the top by symmetry.
    EXPECT_TRUE(std::equal(top, top + 8, e.mask.begin() + 16));
}

// The row window spans both ellipses: 2 x 100 + 1 = 201 rows, a left margin of 100, and a stride
// of 8400 + 2 x 100 = 8600.
TEST(CutWhiteImpl, WindowAndRows) {
    const CutWhiteImpl antiblur(ChokeSettings(2, 2, 100, 100), 8400);
    EXPECT_EQ(antiblur.maxRy(), 100);
    EXPECT_EQ(antiblur.rows().size(), 201);
    EXPECT_EQ(antiblur.rows().left(), 100);
    EXPECT_EQ(antiblur.rows().stride(), 8600);
    // This is the EllipseCells count of the (100, 100) ellipse in the size table, here the
    // antiblur ellipse.
    EXPECT_EQ(antiblur.listC().size(), 31416u);

    const CutWhiteImpl odd(ChokeSettings(1, 1, 0, 0), 5);
    // One row on each side of the current one for ry 1.
    EXPECT_EQ(odd.rows().size(), 3);
    EXPECT_EQ(odd.rows().stride(), 8);  // 5 + 2 rounded up to 4
    // No horizontal radius: still one zero byte before pixel 0.
    const CutWhiteImpl vertical(ChokeSettings(0, 2, 0, 0), 8);
    EXPECT_EQ(vertical.rows().left(), 1);
    // At least width 8 plus the one left byte, in a multiple of 4.
    EXPECT_GE(vertical.rows().stride(), 9);
    EXPECT_EQ(vertical.rows().stride() % 4, 0);
}

// The horizontal radii clamp to 0, so maxRx is 0; the antiblur ellipse is only its centre, which
// the list leaves out, so listC is empty.
TEST(CutWhiteImpl, NegativeRadiiCountAsZero) {
    const CutWhiteImpl choke(ChokeSettings(-4, 2, -1, -7), 10);
    EXPECT_EQ(choke.maxRx(), 0);
    EXPECT_EQ(choke.maxRy(), 2);
    EXPECT_EQ(choke.rows().size(), 5);
    EXPECT_TRUE(choke.listC().empty());
    std::mt19937 rng(5);
    const ChokePage page = NoisePage(10, 12, rng);
    // The negative settings must choke exactly like the clamped ones.
    EXPECT_EQ(RunChoke(page, ChokeSettings(-4, 2, -1, -7)), ReferenceChoke(page, ChokeSettings(0, 2, 0, 0)));
}

TEST(CutWhiteImpl, EdgeWhiteWithMargin) {
    EXPECT_EQ(CutWhiteImpl(ChokeSettings(1, 1, 1, 1, 40000, false), 4).edgeWhite(), 40000);
    EXPECT_EQ(CutWhiteImpl(ChokeSettings(1, 1, 1, 1, 40000, true), 4).edgeWhite(), 38000);
    // The same float multiply and truncation the reference uses.
    EXPECT_EQ(CutWhiteImpl(ChokeSettings(1, 1, 1, 1, 65280, true), 4).edgeWhite(),
              static_cast<std::int32_t>(65280.0f * 0.95f));
}

// ---- against the reference --------------------------------------------------

using Radii = std::array<std::int32_t, 4>;

class ChokeEqualsReference : public ::testing::TestWithParam<Radii> {};

TEST_P(ChokeEqualsReference, RandomPages) {
    const Radii r = GetParam();
    // The seed depends on the radii, so each instantiation has its own repeatable pages: {2, 1, 3,
    // 2} gives 1158.
    std::mt19937 rng(1000 + r[0] * 64 + r[1] * 16 + r[2] * 4 + r[3]);
    std::uniform_int_distribution<std::int32_t> height(1, 60);
    // 513: the push reads its lines 512 pixels at a time.
    for (const std::int32_t width : {1, 5, 31, 64, 513}) {
        for (const bool margin : {false, true}) {
            for (int pattern = 0; pattern < 2; ++pattern) {
                for (int round = 0; round < 3; ++round) {
                    // Heights from 1 to 60 include pages shorter than the delay of 6 for {4, 2, 6,
                    // 6}.
                    const std::int32_t lines = height(rng);
                    const ChokePage page = pattern == 0 ? NoisePage(width, lines, rng) : RectanglePage(width, lines, rng);
                    const YMWhiteParam white = ChokeSettings(r[0], r[1], r[2], r[3], 30000, margin);
                    ASSERT_EQ(RunChoke(page, white), ReferenceChoke(page, white))
                        << "width " << width << " lines " << lines << " pattern " << pattern
                        << " margin " << margin;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Radii, ChokeEqualsReference,
                         ::testing::Values(Radii{1, 1, 0, 0}, Radii{0, 2, 0, 0}, Radii{3, 0, 0, 0},
                                           Radii{0, 0, 2, 2}, Radii{2, 1, 3, 2}, Radii{5, 5, 1, 1},
                                           Radii{4, 2, 6, 6}));

TEST(ChokeEqualsReference, AntiblurAroundAColouredSquare) {
    // White-only ground at x 4 to 43 and y 10 to 249, with a coloured square at x 18 to 29 and y
    // 120 to 139; 260 lines outrun the 201-row window.
    ChokePage page(48, 260);
    for (std::int32_t y = 10; y < 250; ++y) {
        for (std::int32_t x = 4; x < 44; ++x) page.Set(x, y, 60000, 0);
    }
    for (std::int32_t y = 120; y < 140; ++y) {
        for (std::int32_t x = 18; x < 30; ++x) page.Set(x, y, 50000, 0x3000);
    }
    const YMWhiteParam white = ChokeSettings(2, 2, 100, 100, 40000);
    const auto choked = RunChoke(page, white);
    EXPECT_EQ(choked, ReferenceChoke(page, white));
    // White-only white beside the square is lowered, far above it not.
    EXPECT_EQ(choked[125][4], 40000);
    // From (4, 10) the nearest coloured cell is 110 lines down, beyond ry2 100, while (4, 125) is
    // 14 pixels left of the square on one of its rows.
    EXPECT_EQ(choked[10][4], 60000);
    // Ellipse 1 of radius 2 around (20, 125) stays inside the square, so every cell in it has
    // white.
    EXPECT_EQ(choked[125][20], 50000);
}

// Every height is below the delay of 5, so all cuts happen during the drain.
TEST(ChokeEqualsReference, PageShorterThanTheDelay) {
    std::mt19937 rng(9);
    for (const std::int32_t lines : {1, 2, 4}) {
        const ChokePage page = NoisePage(31, lines, rng);
        const YMWhiteParam white = ChokeSettings(5, 5, 1, 1);
        EXPECT_EQ(RunChoke(page, white), ReferenceChoke(page, white)) << lines << " lines";
    }
}

// ---- behaviours -----------------------------------------------------------

constexpr std::uint16_t kW = 50000;
constexpr std::uint16_t kInk = 0x2000;

// Ellipse (1, 1) holds only the four direct neighbours, so the empty diagonals never count.
TEST(CutWhite, DirectNeighboursOnly) {
    const YMWhiteParam white = ChokeSettings(1, 1, 0, 0);
    // A 3 x 3 cross of coloured white; the diagonal cells of the centre have none.
    ChokePage page(5, 5);
    for (const auto& [x, y] : {std::pair{2, 1}, {1, 2}, {2, 2}, {3, 2}, {2, 3}}) page.Set(x, y, kW, kInk);
    EXPECT_EQ(RunChoke(page, white)[2][2], kW);
    page.Set(3, 2, 0, 0);
    // Clearing a direct neighbour puts a code-0 cell in the ellipse.
    EXPECT_EQ(RunChoke(page, white)[2][2], 0);
}

// Ellipse 1 has zero radii, so the coloured pixel keeps its white; ellipse 2 is (2, 1), and on a
// one-line page the rows above and below are off the page.
TEST(CutWhite, EdgeWhite) {
    struct Case {
        std::uint16_t white;
        bool margin;
        std::int32_t x;  // of the white-only pixel; the coloured one is at x = 0
        std::uint16_t expected;
    };
    const Case cases[] = {
        {60000, false, 1, 40000}, {60000, true, 1, 38000}, {30000, false, 1, 30000},
        {60000, false, 3, 60000},  // beyond ellipse 2 (rx2 = 2)
    };
    for (const Case& c : cases) {
        ChokePage page(6, 1);
        page.Set(0, 0, kW, kInk);
        page.Set(c.x, 0, c.white, 0);
        const auto out = RunChoke(page, ChokeSettings(0, 0, 2, 1, 40000, c.margin));
        EXPECT_EQ(out[0][static_cast<std::size_t>(c.x)], c.expected) << c.white << " at " << c.x;
    }
}

// Off-page cells have no white, so every coloured pixel within rx of a side or ry of the top or
// bottom loses its white.
TEST(CutWhite, FrameOfAUniformPage) {
    const std::int32_t w = 20, h = 30, rx = 2, ry = 3;
    ChokePage page(w, h);
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) page.Set(x, y, kW, kInk);
    }
    auto out = RunChoke(page, ChokeSettings(rx, ry, 0, 0));
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            const bool frame = x < rx || x >= w - rx || y < ry || y >= h - ry;
            ASSERT_EQ(out[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)], frame ? 0 : kW)
                << x << "," << y;
        }
    }
    // A blank line clears the white under colour as far as ellipse 1 reaches.
    page.blank[15] = true;
    out = RunChoke(page, ChokeSettings(rx, ry, 0, 0));
    for (std::int32_t y = 11; y <= 19; ++y) {
        const bool reached = y >= 12 && y <= 18 && y != 15;
        EXPECT_EQ(out[static_cast<std::size_t>(y)][10], reached ? 0 : kW) << "line " << y;
    }
    EXPECT_EQ(out[15][10], kW);  // the blank line itself goes through as it is
}

TEST(CutWhite, LinesLeaveTheWindowInTime) {
    const YMWhiteParam white = ChokeSettings(0, 2, 0, 0);
    ChokePage page(4, 12);
    for (std::int32_t y = 0; y < 12; ++y) {
        for (std::int32_t x = 0; x < 4; ++x) page.Set(x, y, kW, kInk);
    }
    // rx 0 and ry 2 give a delay of 2, so each push is followed by a cut two lines back.
    LineSet lines(LineSetShape{12, 4, 2, 4, true});
    for (std::int32_t y = 0; y < 12; ++y) {
        std::ranges::copy(page.colour[static_cast<std::size_t>(y)], Plane16(lines[y], 0).begin());
        std::ranges::copy(page.white[static_cast<std::size_t>(y)], Plane16(lines[y], 1).begin());
    }
    // Line 7 has no white: two pushes after line 5, three after line 4.
    std::ranges::fill(Plane16(lines[7], 1), std::uint16_t{0});
    CutWhiteImpl choke(white, 4);
    for (std::int32_t y = 0; y <= 7; ++y) {
        choke.PushLine(&lines[y]);
        if (y >= 2) {
            // CutLine returns 0 on success.
            ASSERT_EQ(choke.CutLine(lines[y - 2]), 0);
        }
    }
    EXPECT_EQ(Plane16(lines[4], 1)[0], kW);
    EXPECT_EQ(Plane16(lines[5], 1)[0], 0);
    // The drain: two blank pushes release lines 10 and 11, which lose their
    // white to the blank rows below the page.
    for (std::int32_t y = 8; y < 12; ++y) {
        choke.PushLine(&lines[y]);
        ASSERT_EQ(choke.CutLine(lines[y - 2]), 0);
    }
    EXPECT_EQ(Plane16(lines[9], 1)[0], 0);  // line 7 is 2 above
    EXPECT_EQ(Plane16(lines[10], 1)[0], kW);  // not yet cut
    for (std::int32_t y = 10; y < 12; ++y) {
        choke.PushLine(nullptr);
        ASSERT_EQ(choke.CutLine(lines[y]), 0);
    }
    EXPECT_EQ(Plane16(lines[10], 1)[0], 0);
    EXPECT_EQ(Plane16(lines[11], 1)[0], 0);
}

TEST(CutWhite, RefusesALineWithoutSixteenBitPlanes) {
    CutWhiteImpl choke(ChokeSettings(1, 1, 0, 0), 4);
    // The last shape flag false gives lines that CutLine rejects with a negative result.
    LineSet narrow(LineSetShape{1, 4, 2, 4, false});
    choke.PushLine(&narrow[0]);  // counts as blank
    EXPECT_LT(choke.CutLine(narrow[0]), 0);
}

}  // namespace
}  // namespace rasterprep::testing
