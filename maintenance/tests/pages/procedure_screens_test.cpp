// The log, network, clock and head replacement pages in every language,
// grabbed for the developer's eye: no text cut off, every glyph a real one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "maintenance/src/sheet.h"
#include "page_probe.h"
#include "platform/clock.h"
#include "platform_testing/test_clock.h"
#include "test_app.h"
#include "ui/wizard.h"
#include "ui_testing/ui_testing.h"

namespace servicetool::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::uint16_t kLanguages[] = {1033, 2052, 1036, 1031, 3082, 1040, 1041, 1042, 1049, 1055, 1046};

// Each page with the controls that carry a text of the string tables.
const struct {
    int id;
    std::initializer_list<int> texts;
} kPages[] = {
    {120, {1148, 1144, 1145, 1150}},
    {121, {1151, 1152, 1153}},
    {140, {1156, 1157, 1158, 1159, 1160, 1161}},
    {141, {1165, 1166, 1167}},
    {142, {1168, 1169, 1170, 1171}},
    {143, {1172, 1174, 1175, 1176, 1177}},
    {144, {1280, 1281, 1282, 1283, 1284, 1285}},
    {122, {1289, 1290, 1288, 1011, 1012, 1013, 1014, 1015, 1016, 1001, 1002, 1003, 1004, 1005, 1006}},
    {123, {1300, 1301, 1302, 1303, 1304, 1305, 1306}},
};

fs::path Artifact(int id, std::uint16_t language) {
    fs::create_directories(QZ_ARTIFACTS);
    return fs::path(QZ_ARTIFACTS) / ("servicetool-" + std::to_string(id) + "-" + std::to_string(language) + ".png");
}

TEST(ProcedureScreens, EveryPageInEveryLanguage) {
    qz::testing::TestClock clock;
    qz::ScopedClockOverride useClock(clock);
    TestApp app;
    app.SetDemo();  // no printer: every page shows what it shows before a request
    for (const std::uint16_t language : kLanguages) {
        app.SetLanguage(language);
        CRuloSheet sheet;
        ui::testing::WhenModal([&](ui::Dialog& d) {
            for (const auto& page : kPages) {
                sheet.GotoPage(page.id);
                ASSERT_EQ(sheet.GetActivePage()->templateId(), page.id);
                // The log download runs to its end first: on a loaded
                // machine that takes far longer than the usual ten seconds.
                ASSERT_TRUE(ui::testing::ProcessEventsUntil(
                    [&] { return sheet.GetDlgItem(ui::IDCANCEL).IsWindowEnabled(); }, 60000));
                FinishButtonDelays(sheet);
                const ui::Dialog& shown = *sheet.GetActivePage();
                for (const std::string& o : ui::testing::Overflowing(shown)) {
                    ADD_FAILURE() << language << " " << page.id << ": " << o;
                }
                for (const int id : page.texts) {
                    const ui::Wnd control = shown.GetDlgItem(id);
                    EXPECT_FALSE(control.GetWindowText().empty()) << language << " " << page.id << ": " << id;
                    EXPECT_TRUE(ui::testing::RealGlyphs(control)) << language << " " << page.id << ": " << id;
                }
                EXPECT_TRUE(ui::testing::GrabPng(d, Artifact(page.id, language)));
            }
            d.EndDialog(ui::IDCANCEL);
        });
        sheet.DoModal();
    }
}

}  // namespace
}  // namespace servicetool::testing
