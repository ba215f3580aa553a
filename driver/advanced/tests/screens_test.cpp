// The dialog in every language at s = 1, saved as pictures for people to
// look at (build/<preset>/artifacts/advdlg-<langid>.png, the English one with
// the colour list open) and checked: every visible single-line text fits its
// control and label glyphs are real, distinct glyphs.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QPainter>

#include "advdlg_gui.h"
#include "platform/resources.h"

namespace advtest {
namespace {

constexpr std::uint16_t kLanguages[] = {1031, 1033, 1036, 1040, 1041, 1042, 1046, 1049, 1055, 2052, 3082};

using ScreensTest = DialogTest;

TEST_F(ScreensTest, EveryLanguage) {
    std::filesystem::create_directories(QZ_ARTIFACTS);
    ui::SetLogPixelsForTesting(96);
    for (std::uint16_t language : kLanguages) {
        SCOPED_TRACE(language);
        qz::res::ThisModule().setLanguage(language);
        AdvancedDlgParam p = Filled();
        p.customColorPresent = 1;
        p.customColor = 0x0038220C;
        p.minimumWhiteness = 3;
        Run(p, [&](advdlg::CAdvancedDlg& d) {
            ui::testing::ProcessEvents(30);
            EXPECT_EQ(d.GetWindowText(), LangText(102));
            EXPECT_EQ(Text(d, 1005), LangText(106));
            for (const std::string& o : ui::testing::Overflowing(d)) ADD_FAILURE() << o;
            for (int control : {1005, 1022, 1048, 1072, 1002, 1088}) {
                EXPECT_TRUE(ui::testing::RealGlyphs(d.GetDlgItem(control))) << control;
            }
            // A help text on show.
            const advdlg::HelpRect r = d.HelpRects()[3];
            MoveTo(d, r.left + 1, r.top + 1);
            EXPECT_EQ(Text(d, advdlg::id::kHelp), LangText(127));

            QPixmap picture = d.widget()->grab();
            if (language == 1033) {
                // The list open over the dialog, as the user sees it.
                auto* box = qobject_cast<QComboBox*>(d.GetDlgItem(advdlg::id::kColourList).widget());
                box->showPopup();
                QWidget* popup = box->view()->window();
                EXPECT_TRUE(ui::testing::ProcessEventsUntil([&] { return popup->isVisible(); }));
                QPainter painter(&picture);
                painter.drawPixmap(d.widget()->mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
                painter.end();
                box->hidePopup();
            }
            const std::string path = std::string(QZ_ARTIFACTS) + "/advdlg-" + std::to_string(language) + ".png";
            EXPECT_TRUE(picture.save(QString::fromStdString(path), "PNG")) << path;
            d.EndDialog(ui::IDCANCEL);
        });
    }
}

}  // namespace
}  // namespace advtest
