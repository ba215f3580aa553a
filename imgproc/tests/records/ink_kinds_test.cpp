/*
 * Checks the ink-kind predicates against tables of expected answers: the four extra-ink predicates
 * for kinds −1 to 5, and HasColorPlanes for ink selections 0 to 5.
 */
#include "records/ink_kinds.h"

#include <cstdint>
#include <utility>

#include <gtest/gtest.h>

namespace rasterprep {
namespace {

struct ExtraInkCase {
    std::int32_t extraInk;
    bool extraChannels;
    bool specialColors;
    bool finishingFluid;
    bool flColorFiles;
};

TEST(InkKinds, ExtraInkKinds) {
    // Kinds 5 and −1 answer false to all four predicates, and kind 4 answers true to all but the
    // FL colour files.
    const ExtraInkCase cases[] = {
        // kind, two extra channels, special colours, finishing fluid, FL files
        {0, false, false, false, false},
        {1, true, true, false, false},
        {2, true, false, false, true},
        {3, false, false, true, false},
        {4, true, true, true, false},
        {5, false, false, false, false},
        {-1, false, false, false, false},
    };
    for (const ExtraInkCase& c : cases) {
        SCOPED_TRACE(c.extraInk);
        EXPECT_EQ(HasExtraChannels(c.extraInk), c.extraChannels);
        EXPECT_EQ(HasSpecialColors(c.extraInk), c.specialColors);
        EXPECT_EQ(HasFinishingFluid(c.extraInk), c.finishingFluid);
        EXPECT_EQ(SelectsFlColorFiles(c.extraInk), c.flColorFiles);
    }
}

TEST(InkKinds, OnlyWhiteOnlySelectionsLackColourPlanes) {
    // Only selections 1 and 4 report no colour planes.
    const std::pair<std::int32_t, bool> cases[] = {
        {0, true}, {1, false}, {2, true}, {3, true}, {4, false}, {5, true},
    };
    // The selection value is streamed into any failure message to show which row failed.
    for (const auto& [inkSelect, color] : cases) {
        EXPECT_EQ(HasColorPlanes(inkSelect), color) << "inkSelect " << inkSelect;
    }
}

}  // namespace
}  // namespace rasterprep
