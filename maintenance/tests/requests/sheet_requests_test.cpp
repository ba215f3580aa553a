// The sheet is the pages' request facade: demo mode follows the application
// object, and a request's message box belongs to the sheet.
#include <gtest/gtest.h>

#include "maintenance/src/sheet.h"
#include "platform_testing/temp_root.h"
#include "test_app.h"
#include "ui_testing/ui_testing.h"

namespace servicetool::testing {
namespace {

TEST(SheetRequests, DemoModeIsTheApplications) {
    qz::testing::TempRoot root;
    TestApp app;
    CRuloSheet sheet;
    sheet.Requests().SetPrinter(u"no such queue", 0x40000100);
    EXPECT_EQ(sheet.Requests().ReadHumidStopOption(), 1001) << "a real request first";
    app.SetDemo();
    EXPECT_EQ(sheet.Requests().ReadHumidStopOption(), 0);
    EXPECT_EQ(sheet.Requests().GetHumidStopOption(), 2);
}

TEST(SheetRequests, TheMessageOfACodeIsOwnedByTheSheet) {
    TestApp app;
    CRuloSheet sheet;
    app.SetMainWnd(&sheet);  // as the program makes it
    decltype(sheet.widget()) shownOn = nullptr;
    ui::testing::WhenModal([&](ui::Dialog&) {
        shownOn = sheet.widget();
        ui::testing::Answer(ui::ModalAnswer::Ok());
        sheet.ShowRequestError(1009);
        sheet.ShowRequestError(0);
        sheet.EndDialog(ui::IDCANCEL);
    });
    sheet.DoModal();
    const auto& records = ui::testing::Modals().Records();
    ASSERT_EQ(records.size(), 2u);  // the sheet, then one box
    EXPECT_EQ(records[1].owner.widget(), shownOn);
    EXPECT_EQ(records[1].caption, u"QZK-8n Maintenance");
    EXPECT_EQ(records[1].icon, ui::MB_ICONWARNING);
    EXPECT_EQ(records[1].text,
              u"A communication error has occurred.\n\nRetry the operation.\n\nRestart your PC and try again if the "
              u"communication error occurs again. (1009)");
}

}  // namespace
}  // namespace servicetool::testing
