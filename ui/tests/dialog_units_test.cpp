// Dialog units to pixels with fixed base units, each edge truncated alone.
#include <gtest/gtest.h>

#include "ui/app.h"

namespace {

struct Case {
    int dpi;
    ui::Rect du;
    ui::Rect px;
};

class DialogUnits : public ::testing::TestWithParam<Case> {
protected:
    void TearDown() override { ui::SetLogPixelsForTesting(0); }
};

TEST_P(DialogUnits, MapsEachEdge) {
    const Case& c = GetParam();
    ui::SetLogPixelsForTesting(c.dpi);
    EXPECT_EQ(ui::DialogUnitsToPixels(c.du), c.px);
    EXPECT_EQ(ui::DialogUnitsToPixels(c.du, c.dpi / 96.0), c.px);
}

// (10, 20, 40, 14) is x 10..50, y 20..34: at s = 1 (15, 32) 60 x 23; at
// s = 1.5 the edges 22, 48, 112, 82 give 90 x 34 (not 40 * 1.5 * 1.5).
INSTANTIATE_TEST_SUITE_P(
    Scales, DialogUnits,
    ::testing::Values(Case{96, {10, 20, 50, 34}, {15, 32, 75, 55}},
                      Case{144, {10, 20, 50, 34}, {22, 48, 112, 82}},
                      Case{120, {0, 0, 1, 1}, {0, 0, 1, 2}},
                      Case{96, {-3, -5, 0, 0}, {-4, -8, 0, 0}}),
    [](const ::testing::TestParamInfo<Case>& info) {
        return "Dpi" + std::to_string(info.param.dpi) + "_" + std::to_string(info.index);
    });

TEST(ScreenScale, FollowsTheTestDpi) {
    ui::SetLogPixelsForTesting(144);
    EXPECT_EQ(ui::GetDeviceCaps(ui::LOGPIXELSX), 144);
    EXPECT_DOUBLE_EQ(ui::ScreenScale(), 1.5);
    ui::SetLogPixelsForTesting(0);
    // Without an application (this program has none) the screen is 96 dpi.
    EXPECT_EQ(ui::GetDeviceCaps(ui::LOGPIXELSX), 96);
}

TEST(InitGui, WithoutDisplayGivesAnErrorNotAnAbort) {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        unsetenv(name);
    }
    EXPECT_EQ(ui::InitGui(), ui::kGuiNoDisplay);
    EXPECT_EQ(ui::LastGuiError(), ui::kGuiNoDisplay);
}

}  // namespace
