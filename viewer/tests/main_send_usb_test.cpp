// The main window's Send button to a QZK-8n on the USB port, the simulator
// playing the printer and the driver's language monitor in front of the port.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "main_dialog.h"
#include "platform/resources.h"
#include "platform/root.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "platform_testing/sysinfo_fakes.h"
#include "printers_testing/printer_world.h"
#include "printers_testing/usb_printer.h"
#include "ui/app.h"
#include "ui_testing/ui_testing.h"
#include "viewer_jobs.h"

namespace jobview {
namespace {

using namespace std::chrono_literals;
using printers_testing::LangmonUsbPrinter;
using printers_testing::PrinterWorld;
using ui::testing::Modals;
using ui::testing::WhenModal;
namespace admin = qz::spooler::admin;

// True when any record in the list carries the given code; an empty list gives false.
bool HasCode(const std::vector<qzsim::Item>& items, std::uint16_t code) {
    return std::any_of(items.begin(), items.end(), [&](const qzsim::Item& i) { return i.code == code; });
}

class MainSendUsbTest : public ::testing::Test {
protected:
    // Fixes the language and the logical pixels so texts and layout come out the same each run,
    // makes the emulated spooler see an administrator, installs the simulated USB printer with its
    // language monitor, writes a job under the machine root and sets the command line so a main
    // window made later opens that job.
    void SetUp() override {
        qz::res::ThisModule().setLanguage(1033);
        ui::SetLogPixelsForTesting(96);
        world_.SetAdministrator(true);
        printer_ = std::make_unique<LangmonUsbPrinter>(QZ_LANGMON_DLL, u"QZK-8n USB");
        path_ = viewertest::WriteJob(qz::MachineRoot(), "shirt.ymk8f", viewertest::MakeJob({}));
        commandLine_ = std::make_unique<qz::testing::ScopedCommandLine>(std::vector<std::u16string>{u"viewstart", path_});
    }
    // Releases in the opposite order to SetUp, the command line before the printer, then puts the
    // pixel override back to 0.
    void TearDown() override {
        commandLine_.reset();
        printer_.reset();
        ui::SetLogPixelsForTesting(0);
    }

    PrinterWorld world_;
    std::unique_ptr<LangmonUsbPrinter> printer_;
    // Keeps the faked CPU vendor in place for the whole test, fixture members included.
    qz::testing::ScopedCpuid cpu_{qz::testing::VendorLeaves("GenuineIntel")};
    std::u16string path_;
    std::unique_ptr<qz::testing::ScopedCommandLine> commandLine_;
};

TEST_F(MainSendUsbTest, TheSimulatorReceivesTheStreamAndAFailedWriteLeavesNoJob) {
    CHEPLumoDlg dlg;
    std::u16string whileSending;
    WhenModal([&](ui::Dialog& d) {
        // With a single printer the first click sends straight away, so the main window is still
        // the only modal recorded.
        ui::testing::SendClicked(d, 4044);
        EXPECT_EQ(Modals().Records().size(), 1u) << "one printer: no choice dialog";
        EXPECT_EQ(d.GetDlgItem(4044).GetWindowText(), u"Send to Printer");
        EXPECT_FALSE(d.GetDlgItem(4044).IsWindowEnabled());
        EXPECT_TRUE(ui::testing::ProcessEventsUntil([&] { return d.GetDlgItem(4044).IsWindowEnabled(); }))
            << "the button comes back when the send is done";
        ASSERT_TRUE(printer_->Simulator().WaitForJobs(1, 60s));

        // From here WritePrinter fails with access denied, and an OK is queued for the message box
        // that the second send raises.
        ASSERT_EQ(admin::AddFaultRule({"WritePrinter", 1, win::ERROR_ACCESS_DENIED, std::nullopt}), 0u);
        ui::testing::Answer(ui::ModalAnswer::Ok());
        ui::testing::SendClicked(d, 4044);
        d.EndDialog(ui::IDCANCEL);
    });
    dlg.DoModal();

    // The device must hold exactly one job, and the spooler queue must be empty afterwards.
    const auto jobs = printer_->Device().PrintJobs();
    ASSERT_EQ(jobs.size(), 1u) << "the failed send reached the printer";
    const std::string raw(jobs[0].raw.begin(), jobs[0].raw.end());
    // The explicit length of 19 keeps the embedded zero bytes, where the char pointer constructor
    // alone would stop at the first one.
    EXPECT_NE(raw.find(std::string("\x23\x23\x00\x21\x00\x00\x00\x0Bshirt.ymk8f", 19)), std::string::npos);
    EXPECT_TRUE(HasCode(jobs[0].records, 0x21)) << "the file name command";
    EXPECT_TRUE(HasCode(jobs[0].records, 0x75)) << "the PC information command";
    EXPECT_TRUE(PrinterWorld::QueueJobs(u"QZK-8n USB").empty());
    ASSERT_EQ(Modals().Records().size(), 2u) << "the main window and one message box";
    const std::string text = qz::Utf16ToUtf8(Modals().Records()[1].text);
    // rfind at position 0 tests for a prefix; the last five characters carry the code.
    EXPECT_EQ(text.rfind("Communication Error.", 0), 0u);
    EXPECT_EQ(text.substr(text.size() - 5), " (-6)");
}

}  // namespace
}  // namespace jobview
