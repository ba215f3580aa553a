// The About box: its picture grows with the screen's horizontal DPI and keeps
// its top-left corner.
#include <gtest/gtest.h>

#include "maintenance/src/about_dlg.h"
#include "test_app.h"
#include "ui/app.h"
#include "ui/dialog.h"
#include "ui_testing/ui_testing.h"

namespace {

// Sets the DPI for one PictureAt call and resets the override when the scope ends.
struct DpiScope {
    explicit DpiScope(int dpi) { ui::SetLogPixelsForTesting(dpi); }
    ~DpiScope() { ui::SetLogPixelsForTesting(0); }
};

struct Picture {
    ui::Rect rect;    // in the box's client area
    ui::Point corner; // where the template puts its top-left corner
};

Picture PictureAt(int dpi) {
    DpiScope scope(dpi);
    // Converted while the DPI scope is active, so the expected corner scales the same way as the
    // box.
    const ui::Rect templated = ui::DialogUnitsToPixels(ui::Rect{10, 10, 42, 42});
    ui::Rect r{};
    ui::testing::WhenModal([&](ui::Dialog& d) {
        EXPECT_EQ(d.GetWindowText(), u"QZK-8n Maintenance");
        EXPECT_EQ(d.GetDlgItem(1039).GetWindowText(), u"QZK-8n Maintenance ver 4.1.0");
        ui::Wnd picture = d.GetDlgItem(1041);
        r = picture.GetWindowRect();
        // The window rect is in screen coordinates; converting it to client coordinates makes it
        // comparable with the template's corner.
        d.ScreenToClient(r);
        d.EndDialog(ui::IDOK);
    });
    servicetool::CAboutDlg about;
    EXPECT_EQ(about.DoModal(), ui::IDOK);
    return {r, {templated.left, templated.top}};
}

TEST(AboutBox, PictureGrowsWithTheScreenScaleFromItsCorner) {
    servicetool::testing::TestApp app;
    const Picture base = PictureAt(96);
    ASSERT_GT(base.rect.Width(), 0);
    EXPECT_EQ(base.rect.left, base.corner.x);
    EXPECT_EQ(base.rect.top, base.corner.y);
    const struct {
        int dpi, num, den;
    } cases[] = {{144, 3, 2}, {120, 5, 4}};
    for (const auto& c : cases) {
        const Picture p = PictureAt(c.dpi);
        // At 144 DPI, 3/2 of 96, a 64-pixel base width must become 96; the integer division
        // truncates any fraction.
        EXPECT_EQ(p.rect.Width(), base.rect.Width() * c.num / c.den) << c.dpi;
        EXPECT_EQ(p.rect.Height(), base.rect.Height() * c.num / c.den) << c.dpi;
        EXPECT_EQ(p.rect.left, p.corner.x) << c.dpi;
        EXPECT_EQ(p.rect.top, p.corner.y) << c.dpi;
    }
}

}  // namespace
