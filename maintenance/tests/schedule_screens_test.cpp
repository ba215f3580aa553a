// The schedule pages in every language, grabbed for the developer's eye: no
// text cut off or running past its control's bottom, every glyph a real one.
#include <gtest/gtest.h>

#include <string>

#include "page_probe.h"
#include "sheet_fixture.h"
#include "test_app.h"
#include "ui/wizard.h"
#include "ui_testing/ui_testing.h"

namespace servicetool::testing::schedule_screens {
namespace {

constexpr int kPages[] = {145, 146};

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
                ui::testing::ProcessEvents();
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
