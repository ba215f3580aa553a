// The detail list beside the main window.
#include "detail_dialog.h"
#include "viewer_gui.h"

namespace viewertest {
namespace {

using ui::testing::Modals;
using ui::testing::WhenModal;

TEST_F(ViewerTest, DetailListBesideTheParent) {
    // Each round sets the screen to 96 and then 144 dots per inch, so the width check below sees
    // the same layout scaled: 350 at 96 becomes 350 * 144 / 96 = 525 at 144.
    for (int dpi : {96, 144}) {
        ui::SetLogPixelsForTesting(dpi);
        StartWith(Job("cw.ymk8f", MakeJob({.ink = 0x11, .whiteBlock = true})));
        jobview::CHEPLumoDlg dlg;
        ui::Rect parent, placed;
        int rows = 0;
        std::u16string firstLabel;
        // The outer handler drives the viewer. The inner one is set up before button 4035 is
        // clicked; it inspects the detail dialog that the click opens and closes it with Escape.
        WhenModal([&](ui::Dialog& d) {
            // The viewer is moved to a known frame first, so the detail window's position can be
            // compared with the parent's once events are processed.
            d.MoveWindow(100, 50, 1000, 700);
            ui::testing::ProcessEvents(20);
            parent = d.GetWindowRect();
            WhenModal([&](ui::Dialog& detail) {
                placed = detail.GetWindowRect();
                EXPECT_EQ(detail.GetWindowText(), u"Details");
                EXPECT_EQ(Text(detail, 2), u"Close");
                ui::ListCtrl list(detail.GetDlgItem(4071).widget());
                rows = list.GetItemCount();
                firstLabel = list.GetItemText(0, 0);
                EXPECT_EQ(list.GetColumnHeading(0), u"Item");
                EXPECT_EQ(list.GetColumnHeading(1), u"Value");
                ui::testing::KeyClick(detail, ui::VK_ESCAPE);
            });
            Click(d, 4035);
            d.EndDialog(ui::IDCANCEL);
        });
        dlg.DoModal();
        // The detail window shares the parent's left, top and height; only its width depends on
        // the DPI.
        EXPECT_EQ(placed.left, parent.left) << dpi;
        EXPECT_EQ(placed.top, parent.top) << dpi;
        EXPECT_EQ(placed.Height(), parent.Height()) << dpi;
        EXPECT_EQ(placed.Width(), dpi == 96 ? 350 : 525) << dpi;
        EXPECT_EQ(rows, 40);
        EXPECT_EQ(firstLabel, u"Job Name :");
        // Clearing the recorded modals keeps the first round's records and answers out of the
        // second round.
        Modals().Reset();
    }
}

TEST_F(ViewerTest, DetailLayoutAndEmptyList) {
    // Built with two null arguments, the dialog still opens and must show an empty two-column
    // list.
    jobview::CDetailDlg detail(nullptr, nullptr);
    WhenModal([&](ui::Dialog& d) {
        // A 350 x 700 client leaves a 12-pixel margin. Close spans 664 to 688 (700 - 12, 24 high),
        // and the list spans 12 to 338 across and 12 to 652 down, which is 12 above the button.
        d.SendMessage(ui::WM_SIZE, ui::SIZE_RESTORED, ui::MakeLParam(350, 700));
        EXPECT_EQ(ClientRectOf(d, 2), (ui::Rect{12, 664, 107, 688}));
        EXPECT_EQ(ClientRectOf(d, 4071), (ui::Rect{12, 12, 338, 652}));
        ui::ListCtrl list(d.GetDlgItem(4071).widget());
        EXPECT_EQ(list.GetItemCount(), 0);
        EXPECT_EQ(list.GetColumnCount(), 2);
        // The two columns together fill the list's client width exactly.
        EXPECT_EQ(list.GetColumnWidth(0) + list.GetColumnWidth(1), list.GetClientRect().Width());
        ui::testing::KeyClick(d, ui::VK_ESCAPE);
    });
    EXPECT_EQ(detail.DoModal(), ui::IDCANCEL);
}

}  // namespace
}  // namespace viewertest
