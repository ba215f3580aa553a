// The sheet on its main page and the About box in every language, grabbed
// for the developer's eye: no text cut off, every glyph a real one; and the
// boxes of a write the printer did not answer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "maintenance/pages/main_page.h"
#include "maintenance/pages/main_page_ids.h"
#include "maintenance/src/sheet.h"
#include "maintenance/strings.h"
#include "platform_testing/temp_root.h"
#include "test_app.h"
#include "ui/wizard.h"
#include "ui_testing/ui_testing.h"
#include "wizardkit/wizardkit.h"
#include "wizardkit_testing/wizardkit_testing.h"

namespace {

namespace fs = std::filesystem;
using ui::testing::WhenModal;

// Each id here is set on the application in turn, and every grab made under it carries the id in
// its file name.
constexpr std::uint16_t kLanguages[] = {1033, 2052, 1036, 1031, 3082, 1040, 1041, 1042, 1049, 1055, 1046};

// The artifact directory is created on every call, so no grab needs it made beforehand; template
// id 101 under language 1033, for example, gives servicetool-101-1033.png.
fs::path Artifact(int id, std::uint16_t language) {
    fs::create_directories(QZ_ARTIFACTS);
    return fs::path(QZ_ARTIFACTS) / ("servicetool-" + std::to_string(id) + "-" + std::to_string(language) + ".png");
}

// Every overflow reported for the whole window is checked first, then each listed control. The
// ASSERT leaves only this helper, so a missing control skips the ids after it, but the caller goes
// on.
void ExpectFits(const ui::Wnd& window, std::initializer_list<int> ids, std::uint16_t language) {
    for (const std::string& o : ui::testing::Overflowing(window)) ADD_FAILURE() << language << ": " << o;
    for (int id : ids) {
        ui::Wnd control = window.GetDlgItem(id);
        ASSERT_FALSE(control.IsNull()) << language << ": " << id;
        EXPECT_FALSE(control.GetWindowText().empty()) << language << ": " << id;
        EXPECT_TRUE(ui::testing::RealGlyphs(control)) << language << ": " << id;
    }
}

TEST(Screens, SheetWithItsMainPageAndAboutBoxInEveryLanguage) {
    const qz::testing::TempRoot machine;  // no printers
    servicetool::testing::TestApp app;
    // A new sheet is built under each language so that its pages load their texts in the language
    // just set.
    for (std::uint16_t language : kLanguages) {
        app.SetLanguage(language);
        servicetool::CRuloSheet sheet;
        // The handler must be queued before DoModal, which blocks; it runs once the sheet is
        // modal.
        WhenModal([&](ui::Dialog& d) {
            ui::testing::ProcessEvents();
            EXPECT_FALSE(d.GetWindowText().empty()) << language;
            ExpectFits(d, {ui::ID_WIZBACK, ui::ID_WIZNEXT, ui::IDCANCEL}, language);
            ASSERT_EQ(sheet.GetActivePage()->templateId(), servicetool::kMainPageId);
            // The cast rests on the ASSERT above, which ends the handler before the cast when
            // another page is active.
            auto& page = static_cast<servicetool::CMainPage&>(*sheet.GetActivePage());
            ExpectFits(page, {1056, 1057, 1058, 1043}, language);
            // The panel's controls are children of the panel rather than of the page, so they are
            // checked on it.
            ExpectFits(page.Panel(), {1045, 1046, 1047, 1048, 1049, 1050, 1051, 1052, 1053, 1054, 1055, 1059, 1060,
                                      1061, 1062, 1063, 1064, 1065, 1066, 1067, 1068, 1069},
                       language);
            EXPECT_TRUE(ui::testing::GrabPng(d, Artifact(sheet.GetActivePage()->templateId(), language)));
            // This second handler is queued before the system command below opens the About box,
            // so the box is answered rather than left waiting.
            WhenModal([&](ui::Dialog& about) {
                EXPECT_FALSE(about.GetWindowText().empty()) << language;
                ExpectFits(about, {1039, 1040, ui::IDOK}, language);
                EXPECT_TRUE(ui::testing::GrabPng(about, Artifact(about.templateId(), language)));
                about.EndDialog(ui::IDOK);
            });
            d.SendMessage(ui::WM_SYSCOMMAND, 16);
            // Cancel ends this sheet's DoModal, and the loop moves on to the next language.
            d.EndDialog(ui::IDCANCEL);
        });
        sheet.DoModal();
    }
}

TEST(Screens, UnansweredWriteBoxesInEveryLanguage) {
    // This test names its files itself and does not go through Artifact, so it creates the
    // directory here.
    fs::create_directories(QZ_ARTIFACTS);
    const qz::testing::TempRoot machine;
    servicetool::testing::TestApp app;
    using namespace servicetool;
    for (std::uint16_t language : kLanguages) {
        app.SetLanguage(language);
        // Each warning gets the same second argument, 1012; ShowWarning appends a nonzero one in
        // parentheses.
        for (const std::uint32_t id : {IDS_NO_ANSWER_READ_BACK, IDS_NO_ANSWER_SETTING, IDS_NO_ANSWER_CLOCK,
                                       IDS_NO_ANSWER_ALIGNMENT}) {
            const fs::path path = fs::path(QZ_ARTIFACTS) / ("servicetool-box-" + std::to_string(id) + "-" +
                                                            std::to_string(language) + ".png");
            EXPECT_TRUE(wizardkit::testing::GrabBox([&] { wizardkit::ShowWarning(id, 1012); }, path))
                << language << ": " << id;
        }
        const fs::path taken = fs::path(QZ_ARTIFACTS) / ("servicetool-box-" + std::to_string(IDS_ALIGNMENT_TAKEN) +
                                                         "-" + std::to_string(language) + ".png");
        EXPECT_TRUE(wizardkit::testing::GrabBox([] { wizardkit::ShowInfo(IDS_ALIGNMENT_TAKEN, nullptr); }, taken))
            << language;
    }
}

}  // namespace
