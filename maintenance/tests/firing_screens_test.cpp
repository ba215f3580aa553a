// The firing adjustment's pages and example dialogs in every language,
// grabbed for the developer's eye: no text cut off or running past its
// control's bottom, every glyph a real one.
#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>
#include <filesystem>
#include <string>

#include "sheet_fixture.h"
#include "test_app.h"
#include "ui/wizard.h"
#include "ui_testing/ui_testing.h"

namespace {

namespace fs = std::filesystem;
using ui::testing::WhenModal;

constexpr std::uint16_t kFiringLanguages[] = {1033, 2052, 1036, 1031, 3082, 1040, 1041, 1042, 1049, 1055, 1046};

fs::path FiringArtifact(int id, std::uint16_t language) {
    fs::create_directories(QZ_ARTIFACTS);
    return fs::path(QZ_ARTIFACTS) / ("servicetool-" + std::to_string(id) + "-" + std::to_string(language) + ".png");
}

// Overflowing covers one-line texts; a wrapping label must also hold all its
// lines.
void ExpectFiringFits(const ui::Wnd& window, std::uint16_t language, int id) {
    for (const std::string& o : ui::testing::Overflowing(window)) ADD_FAILURE() << language << " " << id << ": " << o;
    for (QLabel* label : window.widget()->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty()) continue;
        const int control = ui::Wnd(label).GetDlgCtrlID();
        EXPECT_TRUE(ui::testing::RealGlyphs(ui::Wnd(label))) << language << " " << id << ": " << control;
        if (label->wordWrap()) {
            EXPECT_LE(label->heightForWidth(label->width()), label->height())
                << language << " " << id << ": " << control << " " << label->text().toStdString();
        }
    }
}

void GrabExample(ui::Dialog& page, std::uint16_t language) {
    WhenModal([&](ui::Dialog& example) {
        ui::testing::ProcessEvents();
        EXPECT_EQ(example.GetWindowText(), u"QZK-8n Maintenance") << language;
        ExpectFiringFits(example, language, example.templateId());
        EXPECT_TRUE(ui::testing::GrabPng(example, FiringArtifact(example.templateId(), language)));
        example.EndDialog(ui::IDOK);
    });
    ui::testing::SendClicked(page, 1019);
}

TEST(FiringScreens, PagesAndExamplesInEveryLanguage) {
    servicetool::testing::TestApp app;
    for (std::uint16_t language : kFiringLanguages) {
        app.SetLanguage(language);
        servicetool::testing::SpySheet sheet;
        WhenModal([&](ui::Dialog& d) {
            sheet.SetCancelText(261);
            for (int id = 103; id <= 109; ++id) {
                // A white B head shows the longest texts of its group.
                sheet.SetFireHead(3);
                // The page before asked for buttons of its own later: not for this one.
                for (ui::UINT flags = 0; flags < 16; ++flags) sheet.KillTimer(flags);
                sheet.GotoPage(id);
                auto* page = static_cast<ui::Dialog*>(sheet.GetActivePage());
                ASSERT_EQ(page->templateId(), id);
                if (id == 109) {
                    ui::testing::Click(page->GetDlgItem(1018));  // Re-adjust shows
                    sheet.Settle();
                }
                ui::testing::ProcessEvents();
                ExpectFiringFits(d, language, id);
                EXPECT_TRUE(ui::testing::GrabPng(d, FiringArtifact(id, language)));
                if (id == 107 || id == 109) GrabExample(*page, language);
            }
            d.EndDialog(ui::IDCANCEL);
        });
        sheet.DoModal();
    }
}

}  // namespace
