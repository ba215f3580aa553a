// The wizard walked end to end against the simulator: the package, the
// warning page, the printer, the lists, the sending, the wait for the
// restart and the result; the restart that loses the update; and an update
// the printer takes and stalls on, in this run and in the next.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "bidi/limits.h"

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

constexpr std::u16string_view kMayBeHeld =
    u"The printer received the firmware update but did not answer.\nIt may hold the update and apply it when it "
    u"restarts.\nTurn the Printer OFF and ON; its firmware versions are then read again. (1012)";
constexpr std::u16string_view kStillHeld =
    u"The printer may still hold the firmware update; it applies it when it restarts.\nTurn the Printer OFF and "
    u"ON, wait until \"Standby\" is indicated, then click \"Next\". (14)";
constexpr std::u16string_view kHeldEarlier =
    u"The printer may hold a firmware update that it received earlier; it applies it when it restarts.\nTurn the "
    u"Printer OFF and ON to finish that update; its firmware versions are then read again. (14)";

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

        // The lists: buttons off at once, Back and Next after the delay
        // (the printer page's Back only, posted while it worked, is dropped).
        ASSERT_EQ(sheet.ActiveId(), kListPage);
        EXPECT_EQ(sheet.Settle(), (std::vector<Posted>{At(0), Later(3)}));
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
        // Unconfirmed, Next asks the printer nothing, however it comes.
        ui::testing::SendClicked(sheet, ID_WIZNEXT);
        EXPECT_EQ(sheet.ActiveId(), kRestartPage);
        EXPECT_TRUE(NewRequests().empty());

        sheet.ClickControl(1027);
        EXPECT_EQ(sheet.Settle(), (std::vector<Posted>{At(2)}));
        EXPECT_TRUE(sheet.Enabled(ID_WIZNEXT));
        EXPECT_TRUE(sheet.GetDlgItem(IDCANCEL).IsWindowEnabled());
        sheet.ClickControl(1027);
        EXPECT_EQ(sheet.Settle(), (std::vector<Posted>{At(0)}));
        EXPECT_FALSE(sheet.GetDlgItem(IDCANCEL).IsWindowEnabled());
        sheet.ClickControl(1027);
        sheet.Settle();

        // Before the restart the printer is busy with the update it holds:
        // the page stays.
        ui::testing::Answer(ui::ModalAnswer::Ok());
        sheet.Next();
        EXPECT_EQ(sheet.ActiveId(), kRestartPage);
        EXPECT_EQ(LastBoxText(), kStillHeld);

        sim().RestartPrinter();
        sheet.Next();
        ASSERT_EQ(sheet.ActiveId(), kFinishPage);
        EXPECT_EQ(sheet.Text(1005), u"Firmware is successfully updated.");
        EXPECT_EQ(sheet.Settle(), (std::vector<Posted>{At(0), Later(4)}));
        EXPECT_TRUE(sheet.Enabled(ID_WIZFINISH));
        EXPECT_FALSE(sheet.Enabled(ID_WIZBACK));
        EXPECT_FALSE(sheet.GetDlgItem(IDCANCEL).IsWindowEnabled());
        // After the update only Finish ends it: no new pass, however Next comes.
        ui::testing::SendClicked(sheet, ID_WIZNEXT);
        EXPECT_EQ(sheet.ActiveId(), kFinishPage);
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

// A printer that takes the whole update and stalls before it answers.
class StalledUpdateTest : public WalkTest {
protected:
    StalledUpdateTest() : previous_(QzBidi::ReplaceExchangeLimits(Limits())) {
        qzsim::Faults faults;
        faults.stallOn = kPart;
        sim().SetFaults(faults);
    }
    ~StalledUpdateTest() override {
        sim().Wake();
        QzBidi::ReplaceExchangeLimits(previous_);
    }
    static QzBidi::ExchangeLimits Limits() {
        QzBidi::ExchangeLimits limits;
        limits.progressTimeout = kProgressTimeout;
        return limits;
    }
    // From the package page through the sending: the update is not answered
    // and the page says the printer may hold it, within the bound, and leads
    // to the restart page.
    void SendUnanswered(SpySheet& sheet, const std::u16string& path) {
        ToPrinterPage(sheet, path);
        sheet.Next();
        ASSERT_EQ(sheet.ActiveId(), kListPage);
        ui::testing::Answer(ui::ModalAnswer::Ok());
        const auto start = std::chrono::steady_clock::now();
        sheet.Next();
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_GE(took, kProgressTimeout);
        EXPECT_LT(took, std::chrono::seconds(8));
        EXPECT_EQ(LastBoxText(), kMayBeHeld);
        ASSERT_EQ(sheet.ActiveId(), kRestartPage);
        ASSERT_TRUE(sim().WaitForStall(std::chrono::seconds(1)));
    }
    std::size_t PendingParts() {
        std::size_t pending = 0;
        sim().WithPrinter([&](qzsim::PrinterModel& m) { pending = m.PendingParts(); });
        return pending;
    }

    static constexpr std::chrono::milliseconds kProgressTimeout{300};

private:
    QzBidi::ExchangeLimits previous_;
};

// The same run: the restart page waits for the restart, says so while the
// printer still holds the update, and ends in success once it applied it.
TEST_F(StalledUpdateTest, SameRunLeadsToTheRestartThatAppliesIt) {
    const std::u16string path = WritePackage();
    Run([&](SpySheet& sheet) {
        SendUnanswered(sheet, path);
        sim().Wake();
        EXPECT_EQ(PendingParts(), 6u);
        sheet.ClickControl(1027);
        ui::testing::Answer(ui::ModalAnswer::Ok());
        sheet.Next();
        EXPECT_EQ(sheet.ActiveId(), kRestartPage);
        EXPECT_EQ(LastBoxText(), kStillHeld);

        EXPECT_FALSE(sim().RestartPrinter().empty());
        sheet.Next();
        ASSERT_EQ(sheet.ActiveId(), kFinishPage);
        EXPECT_EQ(sheet.Text(1005), u"Firmware is successfully updated.");
    });
}

// The program is closed after the unanswered update; the next run finds the
// printer busy with it and leads to the restart instead of "operating" for
// ever. A run after that, the update applied, finds nothing to do.
TEST_F(StalledUpdateTest, SecondRunFindsThePrinterHoldingTheUpdate) {
    const std::u16string path = WritePackage();
    Run([&](SpySheet& sheet) {
        SendUnanswered(sheet, path);
        sheet.ClickControl(1027);
        sheet.Settle();
        sheet.Press(IDCANCEL);
    });
    sim().Wake();
    ASSERT_EQ(PendingParts(), 6u);

    Run([&](SpySheet& sheet) {
        ToPrinterPage(sheet, path);
        NewRequests();
        ui::testing::Answer(ui::ModalAnswer::Ok());
        sheet.Next();
        EXPECT_EQ(LastBoxText(), kHeldEarlier);
        ASSERT_EQ(sheet.ActiveId(), kRestartPage);
        EXPECT_EQ(NewRequests().size(), 1u);  // the model check, answered busy
        EXPECT_EQ(PendingParts(), 6u);

        sim().RestartPrinter();
        sheet.ClickControl(1027);
        sheet.Next();
        ASSERT_EQ(sheet.ActiveId(), kFinishPage);
        EXPECT_EQ(sheet.Text(1005), u"Firmware is successfully updated.");
    });

    Run([&](SpySheet& sheet) {
        ToPrinterPage(sheet, path);
        sheet.Next();
        ASSERT_EQ(sheet.ActiveId(), kFinishPage);
        EXPECT_EQ(sheet.Text(1005), u"The version is already VFX data or above.\nNo Update is necessary.");
    });
}

}  // namespace
}  // namespace fwupdate::testing
