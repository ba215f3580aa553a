// Where the main page's procedure panel scrolls to.
#include <gtest/gtest.h>

#include "maintenance/panel_scroll.h"

namespace maintenance {
namespace {

// The tall range has a page of 120, so the last full page starts at 300 − 120 = 180. PageDown from
// 100 would reach 220 and is clamped to 180, as are Bottom and thumb 500. PageUp from 100 and
// thumb −5 are clamped to 0. Code 8 returns the position unchanged.
TEST(PanelScrollPosition, EveryCodeClampedToTheLastFullPage) {
    const ScrollRange tall{0, 300, 120};
    const struct {
        unsigned code;
        int thumb;
        int from;
        int to;
    } table[] = {
        {kLineDown, 0, 0, 1},      {kLineUp, 0, 0, 0},          {kLineUp, 0, 7, 6},
        {kPageDown, 0, 100, 180},  {kPageUp, 0, 100, 0},        {kPageDown, 0, 30, 150},
        {kThumbTrack, 50, 0, 50},  {kThumbPosition, 500, 0, 180}, {kThumbPosition, -5, 90, 0},
        {kBottom, 0, 0, 180},      {kTop, 0, 100, 0},           {8 /* end of scrolling */, 0, 77, 77},
        {kLineDown, 0, 180, 180},
    };
    for (const auto& row : table) {
        EXPECT_EQ(PanelScrollPosition(row.code, row.thumb, row.from, tall, 1), row.to)
            << "code " << row.code << " from " << row.from;
    }
    // A panel that fits its frame never moves.
    const ScrollRange fits{0, 100, 120};
    for (const unsigned code : {kBottom, kLineDown, kPageDown, kThumbTrack}) {
        EXPECT_EQ(PanelScrollPosition(code, 60, 0, fits, 1), 0) << code;
    }
}

}  // namespace
}  // namespace maintenance
