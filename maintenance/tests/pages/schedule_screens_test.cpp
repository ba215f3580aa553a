// The schedule pages in every language, grabbed for the developer's eye: no
// text cut off or running past its control's bottom, every glyph a real one.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <string>

#include "page_probe.h"
#include "sheet_fixture.h"
#include "test_app.h"
#include "ui/wizard.h"
#include "ui_testing/ui_testing.h"

namespace servicetool::testing::schedule_screens {
namespace {

constexpr int kPages[] = {145, 146, 147, 148, 149};

// Whether the control's text is drawn in red: red pixels, and none black or
// dark grey as the default text colour would give.
bool DrawnRed(const ui::Wnd& control) {
    const QImage image = control.widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int red = 0, dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 90 && c.blue() < 90) ++red;
            if (c.red() < 90 && c.green() < 90 && c.blue() < 90) ++dark;
        }
    }
    return red > 0 && dark == 0;
}

TEST(ScheduleScreens, PagesInEveryLanguage) {
    TestApp app;
    for (std::uint16_t language : kScreenLanguages) {
        app.SetLanguage(language);
        SpySheet sheet;
        ui::testing::WhenModal([&](ui::Dialog& d) {
            for (int id : kPages) {
                for (ui::UINT flags = 0; flags < 16; ++flags) sheet.KillTimer(flags);
                sheet.GotoPage(id);
                auto* page = static_cast<ui::Dialog*>(sheet.GetActivePage());
                ASSERT_EQ(page->templateId(), id);
                if (id == 146) {
                    for (int k = 0; k < 6; ++k) page->GetDlgItem(1329 + k).SetWindowText(u"23:59");
                }
                if (id == 148) {
                    for (int d = 1; d < 6; d += 2) {
                        ui::testing::Click(page->GetDlgItem(1252 + d));
                        page->GetDlgItem(1259 + d).SetWindowText(u"09:00");
                        page->GetDlgItem(1266 + d).SetWindowText(u"23:59");
                    }
                }
                FinishButtonDelays(sheet);
                if (id == 146 || id == 148) {
                    EXPECT_TRUE(DrawnRed(page->GetDlgItem(id == 146 ? 1320 : 1251))) << language;
                }
                ExpectFits(d, language, id);
                EXPECT_TRUE(ui::testing::GrabPng(d, ScreenArtifact(id, language)));
            }
            d.EndDialog(ui::IDCANCEL);
        });
        sheet.DoModal();
    }
}

}  // namespace
}  // namespace servicetool::testing::schedule_screens
