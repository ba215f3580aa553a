// The wizard on a QZK-8n on the USB port, the simulator's USB printing
// device behind the driver's language monitor: a job spooling in the queue
// keeps the printer page with the port-busy warning; once it is gone the
// versions are read and the parts sent over USB.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/spooler.h"
#include "printers_testing/usb_printer.h"
#include "ui/controls.h"
#include "ui_testing/ui_testing.h"
#include "wizard_fixture.h"

namespace fwupdate::testing {
namespace {

using namespace std::chrono_literals;

constexpr char16_t kUsbQueue[] = u"QZK-8n USB";

TEST_F(WizardTest, UsbPrinterBusyWithASpoolingJobThenUpdated) {
    printers_testing::LangmonUsbPrinter printer(QZ_LANGMON_DLL, kUsbQueue);
    printer.Simulator().WithPrinter([](qzsim::PrinterModel& m) {
        m.state.digits18Code = kSupportedCode;
        m.state.firmware[0x0100] = 0x01000000;
    });
    const std::u16string path = WritePackage();
    Run([&](SpySheet& sheet) {
        ToPrinterPage(sheet, path);
        ui::ComboBox list(sheet.Active().GetDlgItem(1001).widget());
        ASSERT_EQ(list.GetCount(), 2);
        ASSERT_EQ(list.GetLBText(1), kUsbQueue);
        list.SetCurSel(1);
        sheet.Active().SendMessage(ui::WM_COMMAND, ui::MakeWParam(1001, ui::CBN_SELCHANGE), 1001);

        std::uint32_t job = 0;
        ASSERT_EQ(qz::spooler::admin::InjectJob(kUsbQueue, u"other", win::JOB_STATUS_SPOOLING, &job), 0u);
        ui::testing::Answer(ui::ModalAnswer::Ok());
        sheet.Next();
        EXPECT_EQ(sheet.ActiveId(), kSelectPrinterPage);
        EXPECT_EQ(LastBoxText(),
                  u"A communication error has occurred.\n\nRetry the operation.\n\nRestart your PC and try again if "
                  u"the communication error occurs again. (1009)");
        EXPECT_EQ(sheet.Settle(), (std::vector<Posted>{At(1), At(3)}));
        EXPECT_TRUE(printer.Simulator().Jobs().empty());

        win::HANDLE queue = nullptr;
        ASSERT_TRUE(win::OpenPrinterW(kUsbQueue, &queue, nullptr));
        ASSERT_TRUE(win::SetJobW(queue, job, 0, nullptr, win::JOB_CONTROL_DELETE));
        win::ClosePrinter(queue);
        sheet.Next();
        ASSERT_EQ(sheet.ActiveId(), kListPage);
        EXPECT_NE(sheet.Text(1011).find(u"1.00.0000 -> 1.01.0000"), std::u16string::npos);
        sheet.Next();
        EXPECT_EQ(sheet.ActiveId(), kRestartPage);
    });
    ASSERT_TRUE(printer.Simulator().WaitForJobs(4, 20s));
    const std::vector<qzsim::RecordedJob> jobs = printer.Simulator().Jobs();
    ASSERT_EQ(jobs.size(), 4u);  // information, versions, status, update
    std::size_t parts = 0;
    for (const qzsim::Item& item : jobs[3].items) parts += item.code == 26 ? 1 : 0;
    EXPECT_EQ(parts, 6u);
}

}  // namespace
}  // namespace fwupdate::testing
