// Choosing the printer and sending, offscreen: CPrinter over the emulated
// spooler, the choice dialog 103, the result table, and the main window's
// Send button with the real printers behind it.
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bidi/printers.h"
#include "main_dialog.h"
#include "platform/resources.h"
#include "platform/root.h"
#include "platform/text.h"
#include "platform_testing/sysinfo_fakes.h"
#include "printer_choice.h"
#include "printers_testing/printer_world.h"
#include "ui/app.h"
#include "ui_testing/ui_testing.h"
#include "viewer_jobs.h"
#include "viewgeom.h"

namespace jobview {
namespace {

using namespace std::chrono_literals;
using printers_testing::Bytes;
using printers_testing::PrinterWorld;
using printers_testing::WorldPrinter;
using ui::testing::Modals;
using ui::testing::WhenModal;
namespace admin = qz::spooler::admin;

// Driver name for every local printer the fixture adds; a CPrinter that has chosen nothing also
// reports it as its Name.
const std::u16string kQzk = u"Kestova QZK-8n";

// BN_CLICKED as the button sends it.

class ChoiceTest : public ::testing::Test {
protected:
    // Same fixed language, pixel scale and administrator rights for every choice test.
    void SetUp() override {
        qz::res::ThisModule().setLanguage(1033);
        ui::SetLogPixelsForTesting(96);
        world_.SetAdministrator(true);
    }
    void TearDown() override { ui::SetLogPixelsForTesting(0); }

    // `count` QZK-8n printers on USB ports that the language monitor
    // recognises, after the file-output printer.
    void AddLocalPrinters(int count) {
        // The file-output printer goes in first but is never offered: with it and one USB printer,
        // SelectPrinter takes the USB one without asking.
        world_.Add({u"Kestova QZK-8n FileOutput", kQzk, u"FILE:", u"", Bytes{0, 0, 0, 0}});
        for (int i = 0; i < count; ++i) {
            // Numbering starts at 1, so i = 0 gives printer QZK 1 on port USB1.
            const std::u16string n = qz::Utf8ToUtf16(std::to_string(i + 1));
            world_.Add({u"QZK " + n, kQzk, u"USB" + n, u"", Bytes{0, 0, 0, 0}});
        }
    }

    // Rows of the printer list in display order.
    static std::vector<std::u16string> ListTexts(ui::Dialog& d) {
        ui::ListBox list(d.GetDlgItem(kPrinterListId).widget());
        std::vector<std::u16string> texts;
        for (int i = 0; i < list.GetCount(); ++i) texts.push_back(list.GetText(i));
        return texts;
    }

    // Clicks the centre of the row on the list's viewport, so the selection comes from a real
    // mouse event; a SetCurSel call chooses nothing, as DialogKeepsOrderAndOnlyTheUserChooses
    // shows.
    static void UserPicks(ui::Dialog& d, int row) {
        auto* l = qobject_cast<QListWidget*>(d.GetDlgItem(kPrinterListId).widget());
        ASSERT_NE(l, nullptr);
        QTest::mouseClick(l->viewport(), Qt::LeftButton, Qt::NoModifier, l->visualItemRect(l->item(row)).center());
    }

    PrinterWorld world_;
};

// No dialog is shown in any of these cases, so no modal handler is registered.
TEST_F(ChoiceTest, NoneOneOrElevenAskNothing) {
    CPrinter none;
    // No printers at all gives kPrinterNotFound.
    EXPECT_EQ(none.SelectPrinter(6), kPrinterNotFound);

    AddLocalPrinters(1);
    CPrinter one;
    EXPECT_EQ(one.SelectPrinter(6), 0);
    EXPECT_EQ(one.Name(), u"QZK 1");
    EXPECT_EQ(one.Kind(), 0x40000100u);
    EXPECT_TRUE(Modals().Records().empty());

    // Adds QZK 2 up to QZK 11, making eleven USB printers besides the file printer.
    for (int i = 2; i <= 11; ++i) {
        const std::u16string n = qz::Utf8ToUtf16(std::to_string(i));
        world_.Add({u"QZK " + n, kQzk, u"USB" + n, u"", Bytes{0, 0, 0, 0}});
    }
    CPrinter eleven;
    // Eleven is more than the ten entries the choice dialog accepts, so SelectPrinter fails at
    // once and leaves Name untouched.
    EXPECT_EQ(eleven.SelectPrinter(6), kTooManyPrinters);
    EXPECT_EQ(eleven.Name(), u"Kestova QZK-8n") << "nothing chosen";
    EXPECT_TRUE(Modals().Records().empty());

    // With EnumPrintersW failing, SelectPrinter returns -1, still without any dialog.
    ASSERT_EQ(admin::AddFaultRule({"EnumPrintersW", 1, win::ERROR_ACCESS_DENIED, std::nullopt}), 0u);
    EXPECT_EQ(CPrinter().SelectPrinter(6), -1);
    EXPECT_TRUE(Modals().Records().empty());
}

TEST_F(ChoiceTest, SeveralAreOfferedInSpoolerOrder) {
    AddLocalPrinters(3);
    CPrinter printer;
    WhenModal([&](ui::Dialog& d) {
        EXPECT_EQ(d.GetWindowText(), u"Select Printer.");
        EXPECT_EQ(ListTexts(d), (std::vector<std::u16string>{u"QZK 1", u"QZK 2", u"QZK 3"}));
        // Nothing is preselected; the user must pick a row before confirming with control 1.
        EXPECT_EQ(ui::ListBox(d.GetDlgItem(kPrinterListId).widget()).GetCurSel(), -1);
        UserPicks(d, 1);
        ui::testing::Click(d.GetDlgItem(1));
    });
    EXPECT_EQ(printer.SelectPrinter(6), 0);
    EXPECT_EQ(printer.Name(), u"QZK 2");
    EXPECT_EQ(printer.Kind(), 0x40000100u);

    // The first entry, picked at once, counts too.
    CPrinter first;
    WhenModal([&](ui::Dialog& d) {
        UserPicks(d, 0);
        ui::testing::Click(d.GetDlgItem(1));
    });
    EXPECT_EQ(first.SelectPrinter(6), 0);
    EXPECT_EQ(first.Name(), u"QZK 1");
}

TEST_F(ChoiceTest, OkWithoutAChoiceAndCancelling) {
    AddLocalPrinters(2);
    // Confirming with nothing picked gives kPrinterNotSelected; Escape and the system close
    // command both count as cancelling.
    WhenModal([&](ui::Dialog& d) { ui::testing::Click(d.GetDlgItem(1)); });
    EXPECT_EQ(CPrinter().SelectPrinter(6), kPrinterNotSelected);
    WhenModal([&](ui::Dialog& d) { ui::testing::KeyClick(d, ui::VK_ESCAPE); });
    EXPECT_EQ(CPrinter().SelectPrinter(6), kSelectCancelled);
    WhenModal([&](ui::Dialog& d) { d.SendMessage(ui::WM_SYSCOMMAND, ui::SC_CLOSE); });
    EXPECT_EQ(CPrinter().SelectPrinter(6), kSelectCancelled);
    // None of these outcomes shows a message box.
    for (const ui::ModalRequest& r : Modals().Records()) {
        EXPECT_NE(r.kind, ui::ModalKind::MessageBox) << "no message box";
    }
}

TEST_F(ChoiceTest, TenAreAllListed) {
    AddLocalPrinters(10);
    WhenModal([&](ui::Dialog& d) {
        // Ten printers fit in the dialog, and all of them are listed.
        EXPECT_EQ(ListTexts(d).size(), 10u);
        d.EndDialog(ui::IDCANCEL);
    });
    EXPECT_EQ(CPrinter().SelectPrinter(6), kSelectCancelled);
}

TEST_F(ChoiceTest, ModelMaskBySendFileType) {
    // Each network driver paired with the model bit it must report in its kind.
    const std::pair<const char16_t*, std::uint32_t> models[] = {{u"Kestova Model 02", 0x2},
                                                                {u"Kestova Model 03", 0x4},
                                                                {u"Kestova Model 04", 0x8},
                                                                {u"Kestova Model 05", 0x10},
                                                                {kQzk.c_str(), 0x100}};
    std::vector<qz::net::EchoAnswer> echoes;
    int host = 20;
    for (const auto& [driver, bit] : models) {
        const std::string address = "127.0.0." + std::to_string(host++);
        world_.Add({std::u16string(driver), driver, u"IP_" + qz::Utf8ToUtf16(address), qz::Utf8ToUtf16(address),
                    std::nullopt});
        echoes.push_back({address, 0ms});
    }
    world_.SetEchoes(echoes);
    // Model bits expected for each file name, in spooler order: ymk5 admits four models, ymkjv
    // three, YMK8 two, and both a name without an extension and ymk8f admit only 0x100.
    const std::pair<const char16_t*, std::vector<std::uint32_t>> cases[] = {
        {u"a.ymk5", {0x2, 0x4, 0x8, 0x100}}, {u"a.ymkjv", {0x4, 0x8, 0x100}}, {u"a.YMK8", {0x8, 0x100}},
        {u"a", {0x100}},                     {u"a.ymk8f", {0x100}},
    };
    for (const auto& [path, bits] : cases) {
        SCOPED_TRACE(qz::Utf16ToUtf8(path));
        CPrinterDlg dialog;
        // Enumerates with the mask for the file's send type, and AddPrinterToChoice adds each
        // match to the dialog.
        EXPECT_EQ(QzBidi::EnumTargetPrinters(PrinterMaskForSendType(geom::SendFileType(path)), AddPrinterToChoice,
                                             &dialog),
                  0);
        std::vector<std::uint32_t> offered;
        for (const auto& entry : dialog.Entries()) {
            // Every entry must be a network printer; only the model part of the kind is collected
            // for comparison.
            EXPECT_EQ(entry.kind & QzBidi::kPrinterKindPortMask, QzBidi::PRINTER_KIND_NETWORK);
            offered.push_back(entry.kind & QzBidi::kPrinterKindModelMask);
        }
        EXPECT_EQ(offered, bits);
    }
}

// MapSendResult returns a message id and writes a code to detail. The 12345 seed shows that detail
// is overwritten in each case listed: for example -4 gives kCommunicationError with -5, -1 gives
// kOpenFileError with -1, and -8 and 0 both give 0 with 0.
TEST(SendResult, Table) {
    const std::tuple<int, int, int> cases[] = {
        {-7, kCommunicationError, -6}, {-6, kCommunicationError, -6}, {-4, kCommunicationError, -5},
        {-3, kCommunicationError, -4}, {-2, kCommunicationError, -3}, {-1, kOpenFileError, -1},
        {-9, kCommunicationError, -9}, {-8, 0, 0},                    {0, 0, 0},
    };
    for (const auto& [result, message, code] : cases) {
        int detail = 12345;
        EXPECT_EQ(MapSendResult(result, detail), message) << result;
        EXPECT_EQ(detail, code) << result;
    }
}

TEST_F(ChoiceTest, DialogKeepsOrderAndOnlyTheUserChooses) {
    CPrinterDlg dialog;
    EXPECT_TRUE(dialog.AddPrinter(u"b", 0x40000100));
    EXPECT_TRUE(dialog.AddPrinter(u"a", 0x20000100));
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(dialog.AddPrinter(u"x", 1));
    // The dialog holds at most ten entries; an eleventh is refused and not stored.
    EXPECT_FALSE(dialog.AddPrinter(u"eleventh", 1));
    EXPECT_EQ(dialog.Entries().size(), 10u);
    WhenModal([&](ui::Dialog& d) {
        ui::ListBox list(d.GetDlgItem(kPrinterListId).widget());
        EXPECT_EQ(list.GetText(0), u"b");
        EXPECT_EQ(list.GetText(1), u"a");
        EXPECT_EQ(list.GetCurSel(), -1);
        // SetCurSel moves the highlight but leaves ChosenName empty; only a user's click sets the
        // choice.
        EXPECT_EQ(list.SetCurSel(1), 1);
        ui::testing::ProcessEvents();
        EXPECT_TRUE(dialog.ChosenName().empty()) << "a programmatic selection chooses nothing";
        UserPicks(d, 0);
        EXPECT_EQ(dialog.ChosenName(), u"b");
        EXPECT_EQ(dialog.ChosenKind(), 0x40000100u);
        // Picking again replaces both the chosen name and the kind.
        UserPicks(d, 1);
        EXPECT_EQ(dialog.ChosenName(), u"a");
        EXPECT_EQ(dialog.ChosenKind(), 0x20000100u);
        d.EndDialog(ui::IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), ui::IDOK);
}

// ---- The main window's Send button with the printers behind it ------------------

class MainSendTest : public ChoiceTest {
protected:
    // Writes the job and sets the command line, so it must run before the CHEPLumoDlg is created
    // for the window to open this job.
    std::u16string StartWithJob() {
        viewertest::JobOptions options;
        path_ = viewertest::WriteJob(world_root(), "shirt.ymk8f", viewertest::MakeJob(options));
        commandLine_ = std::make_unique<qz::testing::ScopedCommandLine>(std::vector<std::u16string>{u"viewstart", path_});
        return path_;
    }
    static std::filesystem::path world_root() { return qz::MachineRoot(); }

    // Faked CPU vendor, held for the test's lifetime like the USB test's fixture does.
    qz::testing::ScopedCpuid cpu_{qz::testing::VendorLeaves("GenuineIntel")};
    std::u16string path_;
    std::unique_ptr<qz::testing::ScopedCommandLine> commandLine_;
};

TEST_F(MainSendTest, OnePrinterTakesTheFileWithoutAsking) {
    AddLocalPrinters(1);
    StartWithJob();
    CHEPLumoDlg dlg;
    std::u16string whileSending;
    WhenModal([&](ui::Dialog& d) {
        // One printer, so the send starts without a choice dialog and the button stays disabled
        // until it ends.
        ui::testing::SendClicked(d, 4044);
        EXPECT_EQ(d.GetDlgItem(4044).GetWindowText(), u"Send to Printer");
        EXPECT_FALSE(d.GetDlgItem(4044).IsWindowEnabled());
        EXPECT_TRUE(ui::testing::ProcessEventsUntil([&] { return d.GetDlgItem(4044).IsWindowEnabled(); }))
            << "the button comes back when the send is done";

        // A failing write: the message with its code, and no job left.
        ASSERT_EQ(admin::AddFaultRule({"WritePrinter", 1, win::ERROR_ACCESS_DENIED, std::nullopt}), 0u);
        ui::testing::Answer(ui::ModalAnswer::Ok());
        ui::testing::SendClicked(d, 4044);
        d.EndDialog(ui::IDCANCEL);
    });
    dlg.DoModal();
    // Only one send's data arrives on the port.
    const auto jobs = PrinterWorld::PortJobs(u"USB1");
    ASSERT_EQ(jobs.size(), 1u);
    const std::string sent(jobs[0].begin(), jobs[0].end());
    EXPECT_NE(sent.find(std::string("\x23\x23\x00\x21\x00\x00\x00\x0Bshirt.ymk8f", 19)), std::string::npos);
    // The data on the port is a whole number of 10240-byte blocks.
    EXPECT_EQ(jobs[0].size() % 10240, 0u);
    EXPECT_TRUE(PrinterWorld::QueueJobs(u"QZK 1").empty());
    ASSERT_EQ(Modals().Records().size(), 2u) << "the main window and one message box";
    const std::string text = qz::Utf16ToUtf8(Modals().Records()[1].text);
    EXPECT_EQ(text.rfind("Communication Error.", 0), 0u);
    EXPECT_EQ(text.substr(text.size() - 5), " (-6)");
}

}  // namespace
}  // namespace jobview
