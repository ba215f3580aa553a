// A multiline check box: its text wraps at the control's width, a text that
// its height cannot hold shows as overflowing, and a click on its second line
// checks it and notifies as a click on the box does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/resources.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui_testing/ui_testing.h"

namespace {

class CheckBoxDialog : public ui::Dialog {
public:
    CheckBoxDialog() : Dialog(qz::res::ThisModule(), 218) {
        OnCommand(10, ui::BN_CLICKED, [this] { ++clicks; });
    }
    int clicks = 0;
};

TEST(MultilineCheckBox, WrapsWithinItsHeightAndTheWholeControlClicks) {
    CheckBoxDialog dlg;
    ui::testing::WhenModal([&](ui::Dialog& d) {
        const std::vector<std::string> overflowing = ui::testing::Overflowing(d);
        ASSERT_EQ(overflowing.size(), 1u) << "only the box too low for two lines: " << overflowing[0] << " / " << overflowing[1] << " / " << overflowing[2];
        EXPECT_NE(overflowing[0].find(" needs "), std::string::npos);

        ui::Button box(d.GetDlgItem(10).widget());
        EXPECT_TRUE(ui::testing::RealGlyphs(box));
        const ui::Rect r = box.GetClientRect();
        ui::testing::Click(box, ui::Point{r.right - 8, r.bottom - 4});
        EXPECT_EQ(box.GetCheck(), ui::BST_CHECKED);
        EXPECT_EQ(dlg.clicks, 1);
        d.EndDialog(ui::IDOK);
    });
    dlg.DoModal();
}

}  // namespace
