// The wizard walked end to end against the simulator: the package, the
// warning page, the printer, the lists, the sending, the wait for the
// restart and the result; and the restart that loses the update.
#include <gtest/gtest.h>

#include <filesystem>

#include "firmware/updater/strings.h"
#include "ui_testing/ui_testing.h"
#include "wizard_fixture.h"

namespace fwupdate::testing {
namespace {

using ui::ID_WIZBACK;
using ui::ID_WIZFINISH;
using ui::ID_WIZNEXT;
using ui::IDCANCEL;
using ui::testing::Modals;

constexpr std::uint16_t kPart = 26;  // a firmware part item of an update request
constexpr std::uint16_t kStatus = 22;

class WalkTest : public WizardTest {};

TEST_F(WalkTest, PackagePrinterListsSendingRestartAndSuccess) {
    // The LCD is current already: it is kept.
    SetPrinterVersions({{0x0700, 0x01010000}});
    const std::u16string oldPath = WritePackage(PackageRecipe(), "old.vfx");
    const std::u16string path = WritePackage();
    const int result = Run([&](SpySheet& sheet) {
        // The package page: Next only; an empty path is refused.
        ASSERT_EQ(sheet.ActiveId(), kSelectFilePage);
        EXPECT_EQ(sheet.Settle(), (std::vector<Posted>{At(2)}));
        EXPECT_EQ(sheet.Text(1005), u"Select the Firmware Update Data (*.vfx).");
        EXPECT_EQ(sheet.Text(1032), u"Browse...");
        ui::testing::Answer(ui::ModalAnswer::Ok());
        sheet.Next();
        EXPECT_EQ(sheet.ActiveId(), kSelectFilePage);
        const ui::ModalRequest& refused = Modals().Records().back();
        EXPECT_EQ(refused.text, u"Select the QZK-8n VFX file.");
        EXPECT_EQ(refused.caption, u"QZK-8n Firmware Update");
        EXPECT_EQ(refused.type, 0x30u);
        EXPECT_EQ(refused.owner.GetWindowText(), sheet.GetWindowText());

        // Browse starts from the path typed and shows the one chosen.
        sheet.Active().GetDlgItem(1031).SetWindowText(oldPath);
        ui::testing::Answer(ui::ModalAnswer::File(path));
        sheet.ClickControl(1032);
        const ui::ModalRequest& browse = Modals().Records().back();
        EXPECT_EQ(browse.kind, ui::ModalKind::OpenFile);
        EXPECT_EQ(browse.defaultExt, u"vfx");
        EXPECT_EQ(browse.text, oldPath);
        EXPECT_EQ(browse.filters, (std::vector<std::u16string>{u"VFX File (*.vfx)", u"All files (*)"}));
        EXPECT_EQ(sheet.Text(1031), path);
        sheet.Next();

        // The warning page.
        ASSERT_EQ(sheet.ActiveId(), kFirstPage);
        EXPECT_EQ(sheet.Settle(), (std::vector<Posted>{At(3)}));
        EXPECT_EQ(sheet.Text(1005), u"This wizard upgrades Printer firmware to 1.01.0000.");
        EXPECT_EQ(sheet.Text(1013), u"3. Click \"Next\".");
        ui::CtlColor colours{};
        sheet.Active().SendMessage(ui::WM_CTLCOLORSTATIC, reinterpret_cast<ui::WPARAM>(&colours), 1009);
        EXPECT_EQ(colours.textColour, ui::Rgb(255, 0, 0));
        sheet.Next();

        // The printer page: the one printer, selected.
        ASSERT_EQ(sheet.ActiveId(), kSelectPrinterPage);
        EXPECT_EQ(sheet.Settle(), (std::vector<Posted>{At(3)}));
        EXPECT_EQ(sheet.Text(1001), kLanQueue);
        EXPECT_EQ(sheet.Text(1002), u"Re-search Printer");
        NewRequests();
        sheet.Next();

        // The lists: buttons off at once, Back and Next after the delay.
        ASSERT_EQ(sheet.ActiveId(), kListPage);
        EXPECT_EQ(sheet.Settle(), (std::vector<Posted>{At(1), At(0), Later(3)}));
        EXPECT_EQ(sheet.Text(1010),
                  u"Start the update of the next firm.\r\n    Main PCB firmware\r\n    Actuator firmware\r\n"
                  u"    Message data\r\n    Test print data\r\n    Head firmware\r\n\r\n"
                  u"The next firm does not update.\r\n    LCD firmware\r\n");
        EXPECT_EQ(sheet.Text(1011),
                  u"\r\n1.00.0000 -> 1.01.0000\r\n1.00.0001 -> 1.01.0000\r\n1.00.0000 -> 1.01.0000\r\n"
                  u"1.00.0000 -> 1.01.0000\r\n1.00.0002 -> 1.01.0000\r\n\r\n\r\n1.01.0000 -> 1.01.0000\r\n");
        ui::CtlColor colours2{};
        sheet.Active().SendMessage(ui::WM_CTLCOLORSTATIC, reinterpret_cast<ui::WPARAM>(&colours2), 1011);
        EXPECT_TRUE(colours2.transparent);
        EXPECT_EQ(NewRequests().size(), 2u);  // information, versions
        sheet.Next();

        // The parts went in one request; the restart page waits.
        ASSERT_EQ(sheet.ActiveId(), kRestartPage);
        const auto sent = NewRequests();
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0], (std::vector<std::uint16_t>{kStatus}));
        EXPECT_EQ(sent[1], (std::vector<std::uint16_t>{kStatus, kPart, kPart, kPart, kPart, kPart}));
        EXPECT_EQ(sheet.Settle(), (std::vector<Posted>{At(0)}));
        EXPECT_FALSE(sheet.Enabled(ID_WIZNEXT));
        EXPECT_FALSE(sheet.Enabled(ID_WIZBACK));
        EXPECT_FALSE(sheet.GetDlgItem(IDCANCEL).IsWindowEnabled());
        ui::testing::KeyClick(sheet, ui::VK_ESCAPE);
        sheet.SendMessage(ui::WM_SYSCOMMAND, ui::SC_CLOSE);
        ui::testing::ProcessEvents();
        ASSERT_TRUE(sheet.IsModalRunning());
        EXPECT_EQ(sheet.ActiveId(), kRestartPage);

        sheet.ClickControl(1027);
        EXPECT_EQ(sheet.Settle(), (std::vector<Posted>{At(2)}));
        EXPECT_TRUE(sheet.Enabled(ID_WIZNEXT));
        EXPECT_TRUE(sheet.GetDlgItem(IDCANCEL).IsWindowEnabled());
        sheet.ClickControl(1027);
        EXPECT_EQ(sheet.Settle(), (std::vector<Posted>{At(0)}));
        EXPECT_FALSE(sheet.GetDlgItem(IDCANCEL).IsWindowEnabled());
        sheet.ClickControl(1027);
        sheet.Settle();

        // Before the restart the printer is busy: the page stays.
        ui::testing::Answer(ui::ModalAnswer::Ok());
        sheet.Next();
        EXPECT_EQ(sheet.ActiveId(), kRestartPage);
        EXPECT_EQ(LastBoxText(), u"The printer is operating.\nAfter the operation stops, press \"Next\". (14)");

        sim().RestartPrinter();
        sheet.Next();
        ASSERT_EQ(sheet.ActiveId(), kFinishPage);
        EXPECT_EQ(sheet.Text(1005), u"Firmware is successfully updated.");
        EXPECT_EQ(sheet.Settle(), (std::vector<Posted>{At(0), Later(4)}));
        EXPECT_TRUE(sheet.Enabled(ID_WIZFINISH));
        EXPECT_FALSE(sheet.Enabled(ID_WIZBACK));
        EXPECT_FALSE(sheet.GetDlgItem(IDCANCEL).IsWindowEnabled());
        sheet.Press(ID_WIZFINISH);
    });
    EXPECT_EQ(result, ID_WIZFINISH);
}

// The restart drops the parts: the update failed; Next starts again at the
// package page with its path. A package deleted meanwhile changes nothing:
// the sheet works on the copy it checked.
TEST_F(WalkTest, RestartThatDropsThePartsEndsInTheFailureAndStartsOver) {
    sim().WithPrinter([](qzsim::PrinterModel& m) { m.switches.firmwareUpdate.discardOnRestart = true; });
    for (const bool deletePackage : {false, true}) {
        SCOPED_TRACE(deletePackage ? "package deleted" : "package kept");
        const std::u16string path = WritePackage();
        Run([&](SpySheet& sheet) {
            ToPrinterPage(sheet, path);
            sheet.Next();
            ASSERT_EQ(sheet.ActiveId(), kListPage);
            sheet.Next();
            ASSERT_EQ(sheet.ActiveId(), kRestartPage);
            if (deletePackage) std::filesystem::remove(qz::Utf16ToUtf8(path));
            sim().RestartPrinter();
            sheet.ClickControl(1027);
            sheet.Next();
            ASSERT_EQ(sheet.ActiveId(), kFinishPage);
            EXPECT_EQ(sheet.Text(1005),
                      u"The update procedures failed.\nTurn the power of printer OFF and then process the procedure "
                      u"again after turning on the power.\nThis tool resets to the initial settings.");
            sheet.Settle();
            EXPECT_TRUE(sheet.Enabled(ID_WIZNEXT));
            EXPECT_TRUE(sheet.GetDlgItem(IDCANCEL).IsWindowEnabled());
            sheet.Next();
            ASSERT_EQ(sheet.ActiveId(), kSelectFilePage);
            EXPECT_EQ(sheet.Text(1031), path);
            EXPECT_TRUE(sheet.GetResult().text.empty());
        });
    }
}

}  // namespace
}  // namespace fwupdate::testing
