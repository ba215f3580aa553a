// The dot count records the job writer puts at the end of a page, read back
// by the print-file reader: its ink figures are the writer's totals.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "jobbuilder.h"
#include "reader/ympfile.h"
#include "writer/page_end_records.h"

namespace {

using ympreader::testing::Bytes;
using ympreader::testing::JobBuilder;
using ympreader::testing::MinimalJob;

// Holds the parse code, the reader's detail text and the ink figures read back.
struct ReadBack {
    int code = 0;
    std::string detail;
    ympreader::InkFigures figures;
};

// The figures are fetched even when parsing fails; callers check the code first.
ReadBack Parse(const Bytes& job) {
    ympreader::CYmpFile file{std::span<const std::uint8_t>(job)};
    ReadBack r;
    std::uint32_t background = 0x123456;
    r.code = file.Parse(r.detail, 0, background, true);
    r.figures = file.GetInkFigures();
    return r;
}

TEST(PageEndRecords, ReadBackAsTheWritersInkTotals) {
    // The same totals and ink are written for every extraInk kind from 0 to 4, and the figures
    // must not change with it.
    for (std::int32_t extraInk = 0; extraInk <= 4; ++extraInk) {
        rasterprep::DotTotals totals{};
        for (std::size_t g = 0; g < totals.size(); ++g) {
            // The counts differ in every group, so a record that read the wrong group would change
            // the result.
            totals[g] = {1000 * (g + 1), 300 * (g + 2), 77 * (g + 3)};
        }
        std::array<float, rasterprep::kDotGroupCount> ink{};
        for (std::size_t g = 0; g < ink.size(); ++g) ink[g] = 10.5f * static_cast<float>(g + 1);
        // Group 7 gets 10.5 * 8 = 84, so white is InkTotal((40 + 84) * 4, 200), which is
        // InkTotal(496, 200).
        ink[6] = 40.0f;  // white
        ink[3] = 1.0f;   // colour kept small: white and colour differ
        const auto dots = rasterprep::BuildDotCountRecord(totals, ink, 0);
        const auto special = rasterprep::BuildSpecialInkDotCountRecord(totals, ink, 0, extraInk);
        const auto extra = rasterprep::BuildExtraDotCountRecord(totals, ink, 0);
        JobBuilder b = MinimalJob();
        b.Raw(dots).Raw(special).Raw(extra).End();
        const ReadBack r = Parse(b.Take());
        ASSERT_EQ(r.code, 0) << r.detail;
        const ympreader::InkFigures& f = r.figures;
        EXPECT_EQ(f.whiteInkUse, rasterprep::InkTotal((ink[6] + ink[7]) * 4.0f, 200.0f)) << extraInk;
        EXPECT_EQ(f.colourInkUse, rasterprep::InkTotal(ink[3] + ink[0] + ink[2] + ink[1], 60.0f)) << extraInk;
        // The special ink total comes from groups 4 and 5 and the finishing fluid total from
        // groups 8 and 9, each with its own second InkTotal argument.
        EXPECT_EQ(f.specialInkTotal, rasterprep::InkTotal(ink[5] + ink[4], 60.0f)) << extraInk;
        EXPECT_EQ(f.finishingFluidTotal, rasterprep::InkTotal(ink[9] + ink[8], 260.0f)) << extraInk;
        EXPECT_NE(f.whiteInkUse, f.colourInkUse);
    }
    // A blank page: nothing, not the constant alone.
    JobBuilder b = MinimalJob();
    const rasterprep::DotTotals none{};
    const std::array<float, rasterprep::kDotGroupCount> zero{};
    // Only the dot count record is written here, built from all-zero totals and ink.
    b.Raw(rasterprep::BuildDotCountRecord(none, zero, 0)).End();
    const ReadBack r = Parse(b.Take());
    ASSERT_EQ(r.code, 0) << r.detail;
    EXPECT_EQ(r.figures.whiteInkUse, 0u);
    EXPECT_EQ(r.figures.colourInkUse, 0u);
}

}  // namespace
