// The IP address procedure on a QZK-8n on the USB port, its real road: the
// simulator's USB printing device behind the driver's language monitor; and
// a host name the printer takes there and stalls on.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "facade_fixture.h"
#include "maintenance/pages/network_pages.h"
#include "maintenance/src/sheet.h"
#include "platform/clock.h"
#include "printers_testing/printer_world.h"
#include "printers_testing/usb_printer.h"
#include "test_app.h"
#include "ui/controls.h"
#include "ui_testing/ui_testing.h"

namespace servicetool::testing {
namespace {

using namespace std::chrono_literals;

// Drives the manual address path: with the printer's address method at 0, Next on kIp3PageId leads
// to kIp1PageId, and the three addresses typed there must reach the printer as the last item of
// the fourth recorded job.
TEST(IpUsb, ManualAddressThroughTheLanguageMonitor) {
    printers_testing::PrinterWorld world;
    world.SetAdministrator(true);
    printers_testing::LangmonUsbPrinter printer(QZ_LANGMON_DLL, u"QZK-8n USB");
    // The model starts with ipAddressMethod 0, and the modal body checks that ReadIpMethod reports
    // that same value before it moves between pages.
    printer.Simulator().WithPrinter([](qzsim::PrinterModel& m) { m.state.ipAddressMethod = 0; });
    TestApp app;
    CRuloSheet sheet;
    sheet.Requests().SetPrinter(u"QZK-8n USB", 0x40000100);
    // next waits in the event loop until the wizard's Next button is enabled, then clicks it, so a
    // click never lands on a disabled button; an ASSERT failure inside only returns from this
    // lambda.
    auto next = [&] {
        ASSERT_TRUE(ui::testing::ProcessEventsUntil([&] { return sheet.GetDlgItem(ui::ID_WIZNEXT).IsWindowEnabled(); }));
        ui::testing::Click(sheet.GetDlgItem(ui::ID_WIZNEXT));
    };
    // The body runs once the sheet is modal, so every page step happens inside DoModal and ends
    // with EndDialog; the job checks after DoModal run only once the dialog has closed.
    ui::testing::WhenModal([&](ui::Dialog&) {
        ASSERT_EQ(sheet.Requests().ReadIpMethod(), 0);  // as the main page does
        sheet.GotoPage(kIp3PageId);
        next();
        ASSERT_EQ(sheet.GetActivePage()->templateId(), kIp1PageId);
        // set writes a 32-bit address into a control on whichever page is active when it is
        // called, here kIp1PageId.
        auto set = [&](int id, std::uint32_t address) {
            ui::IPAddressCtrl(sheet.GetActivePage()->GetDlgItem(id).widget()).SetAddress(address);
        };
        set(kIpAddressCtrl, 0xC0A8000A);
        set(kSubnetMaskCtrl, 0xFFFFFF00);
        set(kGatewayCtrl, 0xC0A800FE);
        // Ok is queued before Next so that a box raised by that Next is answered without blocking;
        // the records checked later hold two boxes, the second being the assignment notice.
        ui::testing::Answer(ui::ModalAnswer::Ok());
        next();
        // Page 101 is where the sheet stands after the assignment, in line with the notice's
        // "Return to Main screen".
        EXPECT_EQ(sheet.GetActivePage()->templateId(), 101);
        sheet.EndDialog(ui::IDCANCEL);
    });
    sheet.DoModal();

    // Jobs arrive at the simulator apart from the dialog, so the test waits up to 20 s for four
    // before reading the list.
    ASSERT_TRUE(printer.Simulator().WaitForJobs(4, 20s));
    const std::vector<qzsim::RecordedJob> jobs = printer.Simulator().Jobs();
    ASSERT_EQ(jobs.size(), 4u);
    // Each job is identified by the code of its last item, in the order sent, and none may record
    // a protocol violation.
    const std::uint16_t codes[] = {77, 76, 28, 65};
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        ASSERT_FALSE(jobs[i].items.empty());
        EXPECT_EQ(jobs[i].items.back().code, codes[i]);
        EXPECT_TRUE(jobs[i].violations.empty());
    }
    // The payload is address, mask and gateway in that order, each most significant byte first:
    // 0xC0A8000A becomes C0 A8 00 0A, 12 bytes in all.
    EXPECT_EQ(jobs[3].items.back().data, Hex("C0 A8 00 0A FF FF FF 00 C0 A8 00 FE"));
    const auto& boxes = ui::testing::Modals().Records();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, u"IP address has been assigned.\nReturn to Main screen.");
}

// The request job reaches the printer, which stalls before it acts: the page
// says within its bound that the printer may have taken the name, and the
// printer holds it once it wakes.
TEST(IpUsb, HostNameThePrinterStallsOnIsReportedAsMaybeTaken) {
    // The scale stays in force until fast leaves scope at the end of the test, so the Wake and the
    // state check below run under it too.
    const qz::ScopedTimeScale fast(0.01);  // the device's 5 s reads in 50 ms
    printers_testing::PrinterWorld world;
    world.SetAdministrator(true);
    printers_testing::LangmonUsbPrinter printer(QZ_LANGMON_DLL, u"QZK-8n USB");
    TestApp app;
    CRuloSheet sheet;
    sheet.Requests().SetPrinter(u"QZK-8n USB", 0x40000100);
    auto next = [&] {
        ASSERT_TRUE(ui::testing::ProcessEventsUntil([&] { return sheet.GetDlgItem(ui::ID_WIZNEXT).IsWindowEnabled(); }));
        ui::testing::Click(sheet.GetDlgItem(ui::ID_WIZNEXT));
    };
    std::chrono::milliseconds took{};
    ui::testing::WhenModal([&](ui::Dialog&) {
        ASSERT_EQ(sheet.Requests().ReadIpMethod(), 0);
        sheet.GotoPage(kIp3PageId);
        next();
        // Here, with the model left at its defaults, Next from kIp3PageId lands on kIp4PageId, the
        // page with the host name edit, not on kIp1PageId.
        ASSERT_EQ(sheet.GetActivePage()->templateId(), kIp4PageId);
        sheet.GetActivePage()->GetDlgItem(kHostNameEdit).SetWindowText(u"shop-7");
        // The fault is set only after the name is typed, so the requests made on the way to this
        // page are answered normally; stallOn selects where the simulated printer stalls.
        qzsim::Faults faults;
        faults.stallOn = 74;
        printer.Simulator().SetFaults(faults);
        ui::testing::Answer(ui::ModalAnswer::Ok());
        // took covers only the Next that sends the name, including whatever wait the page makes on
        // the stalled printer.
        const auto start = std::chrono::steady_clock::now();
        next();
        took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        EXPECT_EQ(sheet.GetActivePage()->templateId(), kIp4PageId);
        sheet.EndDialog(ui::IDCANCEL);
    });
    sheet.DoModal();

    // took is real time from steady_clock; the page must give up within 8 s of it although the
    // printer never answers.
    EXPECT_LT(took, 8s);
    std::vector<std::u16string> boxes;
    // Other modal kinds are left out, so only the message boxes shown to the user are compared.
    for (const ui::ModalRequest& r : ui::testing::Modals().Records()) {
        if (r.kind == ui::ModalKind::MessageBox) boxes.push_back(r.text);
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0],
              u"The printer received the setting but did not answer in time.\n"
              u"It may have taken the setting: its values are read again when it answers.\n"
              u"Check the printer and the connection, then try again. (1012)");
    // The printer is checked only after it has stalled and been woken, so the name it holds is the
    // one it took from the request job.
    ASSERT_TRUE(printer.Simulator().WaitForStall(1s));
    printer.Simulator().Wake();
    printer.Simulator().WithPrinter([](qzsim::PrinterModel& p) {
        // hostName is compared up to its first NUL, as the field may carry trailing zero bytes;
        // with no NUL, find gives npos and substr keeps the whole text.
        const std::string name(p.state.hostName.begin(), p.state.hostName.end());
        EXPECT_EQ(name.substr(0, name.find('\0')), "shop-7");
    });
}

}  // namespace
}  // namespace servicetool::testing
