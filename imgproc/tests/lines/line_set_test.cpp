// Line sets: their shape, the whole-line and plane-range copies, the clear
// and the release, with every failure code.
#include "lines/line_set.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "imgproc/rasterprep_codes.h"
#include "lines/line_copy.h"

namespace rasterprep {
namespace {

// Fills every plane line of every record with values that tell the record,
// the plane and the sample apart.
void Fill(LineSet& set, std::int32_t seed) {
    // Each value is seed * 1000 + record * 100 + plane * 10 + sample. For example, seed 1, record
    // 1, plane 2, sample 3 gives 1123. Narrow records keep only the low byte, so the tests compare
    // against the same cast.
    for (std::int32_t i = 0; i < set.size(); ++i) {
        const LineRecord& r = set[i];
        for (std::int32_t p = 0; p < r.planes; ++p) {
            for (std::int32_t s = 0; s < r.samples; ++s) {
                const std::int32_t v = seed * 1000 + i * 100 + p * 10 + s;
                // The wide flag picks which of the two row-pointer arrays is live. The shape test
                // shows the other one is null.
                if (r.wide != 0)
                    r.lines16[p][s] = static_cast<std::uint16_t>(v);
                else
                    r.lines8[p][s] = static_cast<std::uint8_t>(v);
            }
        }
    }
}

// LineSet takes its shape as {records, samples, planes, channels, wide}, as the assertions show:
// {3, 5, 7, 6, wide} gives 3 records of 7 planes with 5 samples each and a channel count of 6.
// Both widths are run.
TEST(LineSet, MadeZeroedInTheShapeAsked) {
    for (const bool wide : {true, false}) {
        SCOPED_TRACE(wide);
        LineSet set({3, 5, 7, 6, wide});
        ASSERT_EQ(set.size(), 3);
        for (std::int32_t i = 0; i < 3; ++i) {
            const LineRecord& r = set[i];
            EXPECT_EQ(r.planes, 7);
            EXPECT_EQ(r.channels, 6);
            EXPECT_EQ(r.samples, 5);
            EXPECT_EQ(r.blank, 0);
            EXPECT_EQ(r.leadIn, 0);
            EXPECT_EQ(r.wide, wide ? 1 : 0);
            // Only the row array that matches the width is allocated, so code must test wide
            // before it dereferences either pointer.
            EXPECT_EQ(r.lines16 != nullptr, wide);
            EXPECT_EQ(r.lines8 != nullptr, !wide);
            for (std::int32_t p = 0; p < 7; ++p) {
                if (wide) {
                    EXPECT_EQ(Plane16(r, p).size(), 5u);
                    // Asking for the plane view of the other width gives an empty span rather than
                    // failing.
                    EXPECT_TRUE(Plane8(r, p).empty());
                    for (std::uint16_t v : Plane16(r, p)) EXPECT_EQ(v, 0);
                } else {
                    EXPECT_EQ(Plane8(r, p).size(), 5u);
                    EXPECT_TRUE(Plane16(r, p).empty());
                    for (std::uint8_t v : Plane8(r, p)) EXPECT_EQ(v, 0);
                }
            }
            // Plane indexes outside 0..planes-1 also give an empty span, both below the range (-1)
            // and one past it (7).
            EXPECT_TRUE(Plane16(r, -1).empty());
            EXPECT_TRUE(Plane16(r, 7).empty());
        }
    }
}

// Fill gives every sample a distinct value. If two plane rows or two records shared storage, a
// later write would overwrite an earlier one and a read would differ. The set is wide, so values
// up to 1123 fit without wrapping.
TEST(LineSet, PlaneLinesDoNotOverlap) {
    LineSet set({2, 4, 3, 4, true});
    Fill(set, 1);
    for (std::int32_t i = 0; i < 2; ++i) {
        for (std::int32_t p = 0; p < 3; ++p) {
            for (std::int32_t s = 0; s < 4; ++s) {
                EXPECT_EQ(set[i].lines16[p][s], 1000 + i * 100 + p * 10 + s);
            }
        }
    }
}

TEST(LineSet, ClearZerosLinesAndFlags) {
    LineSet set({2, 4, 3, 4, false});
    Fill(set, 2);
    set[0].blank = 1;
    set[1].leadIn = 1;
    // ClearLineSet resets the blank and lead-in flags as well as the samples, and returns 0 on
    // success.
    ASSERT_EQ(ClearLineSet(&set), 0);
    for (std::int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(set[i].blank, 0);
        EXPECT_EQ(set[i].leadIn, 0);
        for (std::int32_t p = 0; p < 3; ++p) {
            for (std::uint8_t v : Plane8(set[i], p)) EXPECT_EQ(v, 0);
        }
    }
}

TEST(LineSet, CopyTakesEveryPlaneAndTheBlankFlag) {
    LineSet from({1, 4, 5, 4, true});
    LineSet to({1, 4, 5, 4, true});
    Fill(from, 3);
    to[0].blank = 1;
    to[0].leadIn = 1;
    // CopyLine takes the source by pointer and the target by reference. The blank flag follows the
    // source (0 here), while the target's lead-in flag is left as it was.
    ASSERT_EQ(CopyLine(&from[0], to[0]), 0);
    EXPECT_EQ(to[0].blank, 0);
    EXPECT_EQ(to[0].leadIn, 1);  // lead-in is the window's business, not the copy's
    for (std::int32_t p = 0; p < 5; ++p) {
        for (std::int32_t s = 0; s < 4; ++s) EXPECT_EQ(to[0].lines16[p][s], from[0].lines16[p][s]);
    }
}

// A blank source makes both copies succeed without any shape check. Only the flag is written, so
// the target keeps its Fill values.
TEST(LineSet, BlankSourceCopiesOnlyItsFlag) {
    // Even into a record of another shape.
    LineSet from({1, 4, 5, 4, true});
    LineSet to({1, 3, 2, 4, false});
    Fill(from, 4);
    Fill(to, 5);
    from[0].blank = 1;
    ASSERT_EQ(CopyLine(&from[0], to[0]), 0);
    EXPECT_EQ(to[0].blank, 1);
    // Seed 5, record 0, plane 1, sample 2 is 5012, cut to a byte by the cast.
    EXPECT_EQ(to[0].lines8[1][2], static_cast<std::uint8_t>(5000 + 10 + 2));
    // With a non-blank source this call would be refused, because the target is narrow and has 3
    // samples. It returns 0 here only because the source is blank.
    ASSERT_EQ(CopyPlaneRange(&from[0], 3, to[0]), 0);
    EXPECT_EQ(to[0].lines8[0][0], static_cast<std::uint8_t>(5000));
}

TEST(LineSet, RangeCopyTakesThePlanesFromFirstOn) {
    LineSet from({1, 4, 7, 6, false});
    LineSet to({1, 4, 2, 6, false});
    Fill(from, 6);
    // The range copy fills all of the target's planes from the source's planes first, first+1, and
    // so on. Here first is 4 and the target has 2 planes, so source planes 4 and 5 land in target
    // planes 0 and 1.
    ASSERT_EQ(CopyPlaneRange(&from[0], 4, to[0]), 0);
    for (std::int32_t p = 0; p < 2; ++p) {
        for (std::int32_t s = 0; s < 4; ++s)
            EXPECT_EQ(to[0].lines8[p][s], from[0].lines8[4 + p][s]);
    }
}

// Each target set differs from wide5 in one property only: plane count, samples or width. The
// codes are -221 for releasing no set, -225 and -230 for a null source in CopyLine and
// CopyPlaneRange, -226 for clearing no set, -228 for a shape mismatch in CopyLine, and -229 for
// any range or shape refusal in CopyPlaneRange.
TEST(LineSet, FailureCodes) {
    LineSet wide5({1, 4, 5, 4, true});
    LineSet wide4({1, 4, 4, 4, true});
    LineSet wideShort({1, 3, 5, 4, true});
    LineSet narrow5({1, 4, 5, 4, false});
    LineSet wide2({1, 4, 2, 4, true});
    LineSet narrow2({1, 4, 2, 4, false});
    LineSet wide2Short({1, 3, 2, 4, true});
    Fill(wide5, 7);

    struct Case {
        std::string name;
        std::function<std::int32_t()> call;
        std::int32_t code;
    };
    const Case cases[] = {
        {"release of no set",
         [] {
             std::unique_ptr<LineSet> none;
             return ReleaseLineSet(none);
         },
         -221},
        {"release of a set",
         [] {
             // A successful release also empties the unique_ptr. If the pointer still holds the
             // set, the lambda returns 1, so the case fails even when the code is 0.
             auto set = std::make_unique<LineSet>(LineSetShape{2, 2, 2, 4, true});
             const std::int32_t code = ReleaseLineSet(set);
             return set ? 1 : code;
         },
         0},
        {"copy from no record", [&] { return CopyLine(nullptr, wide5[0]); }, -225},
        {"clear of no set", [] { return ClearLineSet(nullptr); }, -226},
        {"copy, other plane count", [&] { return CopyLine(&wide5[0], wide4[0]); }, -228},
        {"copy, other samples", [&] { return CopyLine(&wide5[0], wideShort[0]); }, -228},
        {"copy, other width", [&] { return CopyLine(&wide5[0], narrow5[0]); }, -228},
        {"range past the last plane", [&] { return CopyPlaneRange(&wide5[0], 4, wide2[0]); }, -229},
        {"range before the first plane", [&] { return CopyPlaneRange(&wide5[0], -1, wide2[0]); },
         -229},
        {"range, other width", [&] { return CopyPlaneRange(&wide5[0], 0, narrow2[0]); }, -229},
        {"range, other samples", [&] { return CopyPlaneRange(&wide5[0], 0, wide2Short[0]); }, -229},
        {"range from no record", [&] { return CopyPlaneRange(nullptr, 0, wide2[0]); }, -230},
        {"range of the last planes", [&] { return CopyPlaneRange(&wide5[0], 3, wide2[0]); }, 0},
    };
    // The lambdas capture the sets by reference, so they run against wide5 as filled by Fill. The
    // one accepted range copy writes into wide2, which is why wide2 is left out of the unchanged
    // check below.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), c.code);
    }
    // A refused copy leaves its target as it was.
    for (const LineSet* set : {&wide4, &wideShort, &narrow5, &narrow2, &wide2Short}) {
        EXPECT_EQ((*set)[0].blank, 0);
        for (std::int32_t p = 0; p < (*set)[0].planes; ++p) {
            if ((*set)[0].wide != 0) {
                for (std::uint16_t v : Plane16((*set)[0], p)) EXPECT_EQ(v, 0);
            } else {
                for (std::uint8_t v : Plane8((*set)[0], p)) EXPECT_EQ(v, 0);
            }
        }
    }
}

}  // namespace
}  // namespace rasterprep
