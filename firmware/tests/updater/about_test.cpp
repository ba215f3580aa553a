// The About box: opened from the system menu's commands 16 to 31, its texts,
// and its picture grown with the screen's horizontal DPI from its corner.
#include <gtest/gtest.h>

#include "firmware/updater/about_dlg.h"
#include "ui/app.h"
#include "ui/dialog.h"
#include "ui_testing/ui_testing.h"
#include "wizard_fixture.h"

namespace fwupdate::testing {
namespace {

using ui::testing::WhenModal;

// Sets the test DPI override for the scope's life and sets it back to 0 when the scope ends, so
// later dialogs do not inherit it.
struct DpiScope {
    explicit DpiScope(int dpi) { ui::SetLogPixelsForTesting(dpi); }
    ~DpiScope() { ui::SetLogPixelsForTesting(0); }
};

ui::Rect PictureAt(int dpi) {
    DpiScope scope(dpi);
    ui::Rect r{};
    // The handler is queued before DoModal, because DoModal blocks until the dialog ends. It
    // checks the texts, takes control 1033's rect in client coordinates and ends the box with
    // IDOK.
    WhenModal([&](ui::Dialog& d) {
        EXPECT_EQ(d.GetWindowText(), u"About QZK-8n Firmware Update");
        EXPECT_EQ(d.GetDlgItem(1005).GetWindowText(), u"QZK-8n Firmware Update ver 4.1.0");
        EXPECT_EQ(d.GetDlgItem(1008).GetWindowText(), u"Copyright (C) The QZK-8n developers");
        r = d.GetDlgItem(1033).GetWindowRect();
        d.ScreenToClient(r);
        d.EndDialog(ui::IDOK);
    });
    CAboutDlg about;
    EXPECT_EQ(about.DoModal(), ui::IDOK);
    return r;
}

// Going from 96 to 144 DPI scales by 1.5: 280 becomes 420, and 39 becomes 58 (58.5 rounded down).
// Left and top stay 0, so the picture grows from its corner.
TEST(FwupdateAbout, PictureGrowsByHalfAt144DpiFromItsCorner) {
    TestApp app;
    const ui::Rect base = PictureAt(96);
    EXPECT_EQ(base.Width(), 280);  // the banner's own size
    EXPECT_EQ(base.Height(), 39);
    const ui::Rect large = PictureAt(144);
    EXPECT_EQ(large.Width(), 420);
    EXPECT_EQ(large.Height(), 58);
    EXPECT_EQ(large.left, 0);
    EXPECT_EQ(large.top, 0);
}

TEST(FwupdateAbout, SystemCommands16To31OpenItAndTheMenuOffersIt) {
    TestApp app;
    CFirmUpSheet sheet;
    WhenModal([&](ui::Dialog& d) {
        // An About box that opens unasked fails the test (no answer queued).
        int opened = 0;
        // Only 16 and 31 get a handler, so a count of 2 shows that both open the box while 32 does
        // not.
        for (const ui::UINT command : {16u, 31u, 32u}) {
            if (command != 32) {
                WhenModal([&opened](ui::Dialog& about) {
                    EXPECT_EQ(about.templateId(), 155);
                    ++opened;
                    about.EndDialog(ui::IDOK);
                });
            }
            d.SendMessage(ui::WM_SYSCOMMAND, command);
        }
        EXPECT_EQ(opened, 2);
        const auto& items = d.GetSystemMenu().Items();
        ASSERT_FALSE(items.empty());
        EXPECT_EQ(items.back().id, 16u);
        EXPECT_EQ(items.back().text, u"About QZK-8n Firmware Update...");
        d.EndDialog(ui::IDCANCEL);
    });
    sheet.DoModal();
}

}  // namespace
}  // namespace fwupdate::testing
