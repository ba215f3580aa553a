// The firing adjustment's pages and example dialogs in every language,
// grabbed for the developer's eye: no text cut off or running past its
// control's bottom, every glyph a real one.
#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>
#include <filesystem>
#include <string>

#include "page_probe.h"
#include "sheet_fixture.h"
#include "test_app.h"
#include "ui/wizard.h"
#include "ui_testing/ui_testing.h"

namespace {

using ui::testing::WhenModal;

TEST(FiringScreens, PagesAndExamplesInEveryLanguage) {
    servicetool::testing::TestApp app;
    for (std::uint16_t language : servicetool::testing::kScreenLanguages) {
        app.SetLanguage(language);
        servicetool::testing::SpySheet sheet;
        WhenModal([&](ui::Dialog& d) {
            sheet.SetCancelText(261);
            for (int id = 103; id <= 109; ++id) {
                // A white B head shows the longest texts of its group.
                sheet.Requests().SetFireHead(3);
                // The page before asked for buttons of its own later: not for this one.
                for (ui::UINT flags = 0; flags < 16; ++flags) sheet.KillTimer(flags);
                sheet.GotoPage(id);
                auto* page = static_cast<ui::Dialog*>(sheet.GetActivePage());
                ASSERT_EQ(page->templateId(), id);
                if (id == 109) {
                    ui::testing::Click(page->GetDlgItem(1018));  // Re-adjust shows
                    sheet.Settle();
                }
                servicetool::testing::FinishButtonDelays(sheet);
                servicetool::testing::ExpectFits(d, language, id);
                EXPECT_TRUE(ui::testing::GrabPng(d, servicetool::testing::ScreenArtifact(id, language)));
                if (id == 107 || id == 109) servicetool::testing::GrabExample(*page, language);
            }
            d.EndDialog(ui::IDCANCEL);
        });
        sheet.DoModal();
    }
}

}  // namespace
